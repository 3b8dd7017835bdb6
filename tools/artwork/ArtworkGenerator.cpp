// Draws the plug-in window's background picture at 3200 x 2000 pixels and
// writes it as PNG at half that, 1600 x 1000: twice the window, as sharp as a
// high-density screen shows it, and quick to decode when the window opens.
// The same inputs always give the same file.
//
//   gyrex_artwork <serif font file> <output.png>
//
// The serif font sets the title and the logo line; the sans-serif text uses
// the DM Sans cuts compiled into the plug-in. Positions are in window units
// (the 800 x 500 editor); one unit is four pixels of the picture.

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <numeric>
#include <vector>

namespace
{
    // The picture is the 800 x 500 window scaled by pixelsPerUnit, so these three values must
    // change together. addLight and addGlow multiply window units by 4 and clip to this size, and
    // halved later turns it into the 1600 x 1000 file.
    constexpr int imageWidth = 3200;
    constexpr int imageHeight = 2000;
    constexpr float pixelsPerUnit = 4.0f;

    // Linear light with no upper bound: colours such as the smoke's glow exceed 1, and toImage
    // compresses any value into a byte.
    struct Rgb
    {
        float r = 0.0f, g = 0.0f, b = 0.0f;

        Rgb operator+ (Rgb o) const    { return { r + o.r, g + o.g, b + o.b }; }
        Rgb operator* (float k) const  { return { r * k, g * k, b * k }; }
        Rgb operator* (Rgb o) const    { return { r * o.r, g * o.g, b * o.b }; }
    };

    // Blends linearly without clamping t. t = 0 gives a and t = 1 gives b, so callers keep t
    // inside 0..1 themselves, as ramp does.
    Rgb mix (Rgb a, Rgb b, float t)   { return a * (1.0f - t) + b * t; }

    // Clamps x to the edges, then applies the cubic 3t² − 2t³. For example, edges 0.45 and 1 with
    // x = 0.725 give t = 0.5 and a result of 0.5. Anything at or below edge0 gives 0, and anything
    // at or above edge1 gives 1.
    float smoothstep (float edge0, float edge1, float x)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
        return t * t * (3.0f - 2.0f * t);
    }

    // Three-colour ramp: t = 0 gives a, 0.5 gives b, 1 gives c.
    Rgb ramp (Rgb a, Rgb b, Rgb c, float t)
    {
        t = juce::jlimit (0.0f, 1.0f, t);
        // Each half of the range is stretched to a full blend. For example, t = 0.75 becomes mix
        // (b, c, 0.5).
        return t < 0.5f ? mix (a, b, t * 2.0f) : mix (b, c, t * 2.0f - 1.0f);
    }

    // Improved gradient noise in three dimensions, about -1..1, with a
    // permutation drawn from a fixed seed.
    class GradientNoise
    {
    public:
        // Shuffles 0..255 with juce::Random seeded by `seed`, swapping each slot with a random
        // earlier-or-same slot. The same seed therefore always gives the same permutation and the
        // same noise.
        explicit GradientNoise (juce::int64 seed)
        {
            std::array<int, 256> order;
            std::iota (order.begin(), order.end(), 0);
            juce::Random random (seed);

            for (int i = 255; i > 0; --i)
                std::swap (order[(size_t) i], order[(size_t) random.nextInt (i + 1)]);

            // The table holds the shuffle twice. Hash indices reach at most 511 (X ≤ 255, p(X) + Y
            // ≤ 510, plus one), so no index needs wrapping.
            for (size_t i = 0; i < permutation.size(); ++i)
                permutation[i] = order[i & 255];
        }

        // Finds the lattice cell, hashes its eight corners through the permutation, takes each
        // corner's gradient dot offset, and blends them with faded weights. At integer points
        // every offset is zero, so the result there is exactly 0. The pattern repeats every 256
        // units.
        float operator() (float x, float y, float z = 0.0f) const
        {
            // floor rather than a cast, so that negative inputs fall into the lower cell. For
            // example, −0.3 gives cell −1 and fraction 0.7, and −1 & 255 wraps to 255.
            const auto xi = (int) std::floor (x), yi = (int) std::floor (y), zi = (int) std::floor (z);
            x -= (float) xi; y -= (float) yi; z -= (float) zi;
            const auto X = xi & 255, Y = yi & 255, Z = zi & 255;
            const auto u = fade (x), v = fade (y), w = fade (z);

            const auto p = [this] (int i) { return permutation[(size_t) i]; };
            const auto A = p (X) + Y, AA = p (A) + Z, AB = p (A + 1) + Z;
            const auto B = p (X + 1) + Y, BA = p (B) + Z, BB = p (B + 1) + Z;

            return lerp (w, lerp (v, lerp (u, grad (p (AA), x, y, z),         grad (p (BA), x - 1, y, z)),
                                     lerp (u, grad (p (AB), x, y - 1, z),     grad (p (BB), x - 1, y - 1, z))),
                            lerp (v, lerp (u, grad (p (AA + 1), x, y, z - 1), grad (p (BA + 1), x - 1, y, z - 1)),
                                     lerp (u, grad (p (AB + 1), x, y - 1, z - 1), grad (p (BB + 1), x - 1, y - 1, z - 1))));
        }

        // Fractal sum of octaves, each twice the frequency and half the weight.
        float fractal (float x, float y, float z, int octaves) const
        {
            // Weights are 0.5, 0.25, ..., and dividing by their sum keeps the total in the range
            // of a single octave. Callers pass 3 to 6 octaves.
            float sum = 0.0f, weight = 0.5f, norm = 0.0f;

            for (int i = 0; i < octaves; ++i)
            {
                sum += weight * (*this) (x, y, z);
                norm += weight;
                // Each octave is scaled by 2.03 rather than 2 and shifted by an offset, so
                // successive octaves do not share lattice points.
                x = x * 2.03f + 17.1f; y = y * 2.03f + 3.7f; z = z * 2.03f + 9.2f;
                weight *= 0.5f;
            }

            return sum / norm;
        }

    private:
        // 6t⁵ − 15t⁴ + 10t³ has zero first and second derivatives at 0 and 1, so neighbouring
        // cells join without creases. fade (0.5) = 0.5.
        static float fade (float t)                   { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
        static float lerp (float t, float a, float b) { return a + t * (b - a); }

        // The low four bits of the hash choose a pair of coordinates and their signs. For example,
        // hash 5 gives u = x and v = z; bit 0 is set and bit 1 is clear, so the result is −x + z.
        static float grad (int hash, float x, float y, float z)
        {
            const auto h = hash & 15;
            const auto u = h < 8 ? x : y;
            const auto v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
            return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
        }

        std::array<int, 512> permutation {};
    };

    // Linear light, before tone mapping; one value per picture pixel.
    class Canvas
    {
    public:
        // Holds 6.4 million values, all zero at first, so every layer adds onto black.
        Canvas() : pixels ((size_t) (imageWidth * imageHeight)) {}

        // Has no bounds check. addLight clips its rectangle to the image and addGlow tests each
        // pixel, so both stay inside.
        Rgb& at (int x, int y) { return pixels[(size_t) (y * imageWidth + x)]; }

        // Calls shade (u, v) for every pixel centre of a window-unit rectangle
        // and adds what it returns.
        template <typename Shader>
        void addLight (juce::Rectangle<float> area, Shader&& shade)
        {
            // Scales the rectangle to pixels, rounds it outward to whole pixels, and clips it to
            // the image. The shader then receives pixel centres in window units; pixel (0, 0)
            // arrives as (0.125, 0.125).
            const auto pixelArea = (area * pixelsPerUnit).getSmallestIntegerContainer()
                                       .getIntersection ({ imageWidth, imageHeight });

            for (int y = pixelArea.getY(); y < pixelArea.getBottom(); ++y)
                for (int x = pixelArea.getX(); x < pixelArea.getRight(); ++x)
                    at (x, y) = at (x, y) + shade (((float) x + 0.5f) / pixelsPerUnit, ((float) y + 0.5f) / pixelsPerUnit);
        }

        // A soft round light of the given radius (in pixels), centred in window units.
        void addGlow (juce::Point<float> centre, float radiusPixels, Rgb colour)
        {
            const auto cx = centre.x * pixelsPerUnit, cy = centre.y * pixelsPerUnit;
            // The Gaussian is cut at 3.5 radii, where exp(−6.125) ≈ 0.002 of the peak. A 2-pixel
            // radius therefore touches a 15 x 15 square.
            const auto reach = (int) std::ceil (radiusPixels * 3.5f);

            // The square may run past the image edge; the test below skips pixels outside it.
            for (int y = (int) cy - reach; y <= (int) cy + reach; ++y)
                for (int x = (int) cx - reach; x <= (int) cx + reach; ++x)
                    if (juce::isPositiveAndBelow (x, imageWidth) && juce::isPositiveAndBelow (y, imageHeight))
                    {
                        const auto dx = ((float) x + 0.5f - cx) / radiusPixels;
                        const auto dy = ((float) y + 0.5f - cy) / radiusPixels;
                        at (x, y) = at (x, y) + colour * std::exp (-0.5f * (dx * dx + dy * dy));
                    }
        }

        // Tone-maps the light into an opaque 8-bit picture. Triangular dither
        // of one step hides the steps of the dark gradients.
        juce::Image toImage (juce::int64 seed) const
        {
            // Maps light through 1 − exp(−light). Light 0 gives byte 0, light 1 gives about 0.632
            // × 255 ≈ 161, and no light reaches 255 before dither. Because the dither comes from a
            // seeded generator consumed row by row, in red, green, blue order, changing the loop
            // order changes the output bytes.
            juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, false);
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
            juce::Random random (seed);

            const auto toByte = [&random] (float light)
            {
                const auto shown = 1.0f - std::exp (-light);
                // The difference of two uniform values is triangular in −1..1, peaking at 0.
                const auto dither = random.nextFloat() - random.nextFloat();
                return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (shown * 255.0f + dither));
            };

            for (int y = 0; y < imageHeight; ++y)
                for (int x = 0; x < imageWidth; ++x)
                {
                    const auto& light = pixels[(size_t) (y * imageWidth + x)];
                    // Each declarator is a separate full-expression, so red, green and blue take
                    // their dither in that fixed order.
                    const auto red = toByte (light.r), green = toByte (light.g), blue = toByte (light.b);
                    // juce::Colour with three bytes is opaque, so every pixel gets alpha 255.
                    data.setPixelColour (x, y, juce::Colour (red, green, blue));
                }

            return image;
        }

    private:
        std::vector<Rgb> pixels;
    };

    // Window units of the editor, used as the full-canvas area by every painted layer.
    const juce::Rectangle<float> window { 0.0f, 0.0f, 800.0f, 500.0f };

    // Very dark navy, a little lighter behind the vortex and darker at the edges.
    void paintBackground (Canvas& canvas, const GradientNoise& noise)
    {
        canvas.addLight (window, [&noise] (float u, float v)
        {
            // Top-to-bottom gradient: v / 500 runs 0..1 across the window.
            const Rgb top { 0.020f, 0.028f, 0.068f }, bottom { 0.012f, 0.016f, 0.040f };
            auto colour = mix (top, bottom, v / 500.0f);

            // The brightening is centred on the vortex centre (394, 222). It falls to 1/e at 330
            // units horizontally and 250 units vertically.
            const auto dx = (u - 394.0f) / 330.0f, dy = (v - 222.0f) / 250.0f;
            colour = colour + Rgb { 0.010f, 0.022f, 0.060f } * std::exp (-(dx * dx + dy * dy));

            // z = 40 reads a slice of the shared noise away from the smoke's and vortex's slices.
            // Mapping to about 0..1 and squaring keeps the clouds mostly dark.
            const auto cloud = 0.5f + 0.5f * noise.fractal (u / 160.0f, v / 160.0f, 40.0f, 5);
            colour = colour + Rgb { 0.006f, 0.010f, 0.026f } * (cloud * cloud);

            // Vignette. At the centre the factor is 1. At a corner ex² + ey² ≈ 0.59 + 0.48 = 1.07,
            // past the 1.0 edge, so light there is scaled by 0.55.
            const auto ex = (u - 400.0f) / 520.0f, ey = (v - 250.0f) / 360.0f;
            return colour * (1.0f - 0.45f * smoothstep (0.45f, 1.0f, ex * ex + ey * ey));
        });
    }

    // Orange-red smoke rising from the lower-left corner, and a dimmer
    // reddish haze in the lower-right corner.
    void paintSmoke (Canvas& canvas, const GradientNoise& noise)
    {
        canvas.addLight (window, [&noise] (float u, float v)
        {
            // The falloff is centred on the bottom-left corner (0, 500). It is 1 there and
            // exp(−1.15) ≈ 0.32 at 350 units to the right.
            const auto dx = u / 350.0f, dy = (500.0f - v) / 270.0f;
            const auto reach = std::exp (-(dx * dx + dy * dy) * 1.15f);

            // Gentle domain warping gives billows; the slant and the taller
            // vertical scale make the plumes lean up and to the right.
            const auto x = (u * 0.90f + v * 0.44f) / 170.0f, y = (v * 0.90f - u * 0.44f) / 120.0f;
            // The offsets and different z values keep warpY from repeating warpX.
            const auto warpX = noise.fractal (x, y, 1.0f, 3);
            const auto warpY = noise.fractal (x + 5.2f, y + 1.3f, 2.0f, 3);
            const auto billows = noise.fractal (x + 1.6f * warpX, y + 1.6f * warpY, 3.0f, 5);
            const auto wisps = noise.fractal ((x + 1.6f * warpX) * 2.5f, (y + 1.6f * warpY) * 2.5f, 4.0f, 4);

            const auto density = smoothstep (-0.35f, 0.55f, billows + 0.25f * wisps);
            // The 0.38 floor keeps thin smoke lit near the corner, and squaring the density
            // favours thick billows. The maximum is 1.68, where reach is 1.
            const auto amount = reach * (0.38f + 1.30f * density * density);

            const Rgb ember { 0.30f, 0.035f, 0.018f }, flame { 0.92f, 0.25f, 0.060f }, glow { 1.05f, 0.52f, 0.19f };
            // The ramp input reaches 1.68 × 0.8 ≈ 1.34, which clamps to `glow`. Thick smoke near
            // the corner is therefore yellow-orange and thin smoke is ember red. Multiplying by
            // amount again makes brightness and hue rise together.
            const auto smoke = ramp (ember, flame, glow, amount * 0.8f) * amount;

            // Centred at (800, 515), just below the bottom-right corner, and modulated between
            // about 0.25 and 1.05 of its strength.
            const auto hx = (800.0f - u) / 290.0f, hy = (515.0f - v) / 200.0f;
            const auto haze = std::exp (-(hx * hx + hy * hy) * 1.2f)
                            * (0.65f + 0.40f * noise.fractal (u / 140.0f, v / 100.0f, 7.0f, 4));

            return smoke + Rgb { 0.36f, 0.058f, 0.062f } * haze;
        });
    }

    // A two-armed spiral seen slightly from above: a hot white core, blue-white
    // arms combed into filaments, amber lanes trailing them, dark dust between.
    void paintVortex (Canvas& canvas, const GradientNoise& noise)
    {
        // paintStars repeats these same values (centre, 118, −0.45, 0.90 and the 2.6 winding) to
        // place its spiral stars, so a change here must also be made there.
        const juce::Point<float> centre { 394.0f, 222.0f };
        const auto radius = 118.0f;
        const auto tilt = -0.45f, squash = 0.90f, winding = 2.6f;

        canvas.addLight (window, [&] (float u, float v)
        {
            const auto dx = u - centre.x, dy = v - centre.y;
            // Rotates into the disc's frame. Dividing `across` by 0.9 makes a circle in that frame
            // appear flattened to 0.9 on screen; r = 1 at 118 units along the tilted axis.
            const auto along = dx * std::cos (tilt) + dy * std::sin (tilt);
            const auto across = (dy * std::cos (tilt) - dx * std::sin (tilt)) / squash;
            const auto r = std::sqrt (along * along + across * across) / radius;

            // At r = 1.15, `edge` is already 0. The only remaining term is coreLight, at about 1.2
            // × exp(−9.6) ≈ 8e−5, far below one 8-bit step, so this cut leaves no visible rim.
            if (r > 1.15f)
                return Rgb {};

            const auto theta = std::atan2 (across, along);
            // The 0.03 keeps the logarithm finite at the centre: r = 0 gives about −3.5. phi stays
            // constant along logarithmic spirals, so anything periodic in phi winds outward as
            // arms.
            const auto logR = std::log (r + 0.03f);
            const auto phi = theta - winding * logR;

            // Filaments: noise that is fine across the arms and coarse along
            // them; knots: brighter clumps strung along the arms.
            const auto filament = smoothstep (-0.45f, 0.6f, noise.fractal (std::cos (phi) * 7.0f, std::sin (phi) * 7.0f, logR * 1.6f + 20.0f, 6));
            const auto knots = std::pow (smoothstep (0.25f, 0.75f, noise.fractal (std::cos (phi) * 16.0f, std::sin (phi) * 16.0f, logR * 6.0f + 50.0f, 3)), 2.0f);
            const auto wobble = 0.5f * noise.fractal (std::cos (phi) * 1.5f, std::sin (phi) * 1.5f, logR * 0.8f + 30.0f, 3);

            // cos (2φ) peaks twice per turn, which gives two arms, and the cube narrows them. The
            // amber and dust lanes use phase shifts of −1.5 and +0.8 and a sixth power, which
            // makes them thinner bands on either side of each arm.
            const auto arm = std::pow (0.5f + 0.5f * std::cos (2.0f * (phi + wobble)), 3.0f);
            const auto amberLane = std::pow (0.5f + 0.5f * std::cos (2.0f * (phi + wobble) - 1.5f), 6.0f);
            const auto dustLane = std::pow (0.5f + 0.5f * std::cos (2.0f * (phi + wobble) + 0.8f), 6.0f);

            const auto edge = 1.0f - smoothstep (0.70f, 1.08f, r);
            const auto disc = std::exp (-r / 0.36f) * edge;
            // Zero inside r = 0.08 and full beyond 0.30, so knots, amber and dust stay off the
            // core.
            const auto ring = smoothstep (0.08f, 0.30f, r);

            const Rgb blue { 0.20f, 0.42f, 1.00f }, white { 0.85f, 0.92f, 1.00f };
            const Rgb amber { 1.00f, 0.45f, 0.07f }, core { 1.00f, 0.88f, 0.70f };

            const auto armLight = disc * (0.08f + 2.6f * arm * (0.25f + 1.2f * filament) + 3.0f * arm * knots * ring);
            const auto amberLight = disc * ring * amberLane * (0.20f + 1.6f * filament) * 1.9f;
            const auto halo = std::exp (-r / 0.45f) * edge;
            // A narrow Gaussian of width 0.07 plus an exponential tail. At r = 0 the core light is
            // 3.2.
            const auto coreLight = 2.0f * std::exp (-(r * r) / (0.07f * 0.07f)) + 1.2f * std::exp (-r / 0.12f);

            auto light = mix (blue, white, juce::jlimit (0.0f, 1.0f, arm * (filament + knots))) * armLight
                       + amber * amberLight
                       + Rgb { 0.045f, 0.090f, 0.250f } * halo
                       + core * coreLight;

            // Multiplicative darkening. Where the dust lane, ring, filament and edge are all 1,
            // light keeps 0.25 of its value.
            const auto dust = 1.0f - 0.75f * dustLane * ring * (0.4f + 0.6f * filament) * edge;
            return light * dust;
        });
    }

    void paintStars (Canvas& canvas, juce::int64 seed)
    {
        // Uses its own seed, separate from the noise and the dither.
        juce::Random random (seed);
        const Rgb cool { 0.75f, 0.85f, 1.0f }, warm { 1.0f, 0.85f, 0.68f };

        // No star may sit on the lettering, where it would read as a stray dot.
        const std::array<juce::Rectangle<float>, 4> lettering {{
            { 8.0f, 18.0f, 140.0f, 24.0f }, { 235.0f, 25.0f, 330.0f, 56.0f },
            { 40.0f, 342.0f, 720.0f, 22.0f }, { 320.0f, 60.0f, 160.0f, 22.0f } }};

        for (int i = 0; i < 900; ++i)
        {
            const juce::Point<float> place { random.nextFloat() * 800.0f, random.nextFloat() * 500.0f };
            // The ninth power makes most stars faint: a draw of 0.5 gives 0.053, while 0.9 gives
            // about 0.67.
            const auto brightness = 0.05f + 1.6f * std::pow (random.nextFloat(), 9.0f);
            const auto size = 1.1f + 1.8f * random.nextFloat();
            const auto colour = mix (cool, warm, random.nextFloat()) * brightness;

            // All five random values are drawn before this test, so a skipped star does not shift
            // the stars that follow.
            if (std::none_of (lettering.begin(), lettering.end(), [place] (auto area) { return area.contains (place); }))
                canvas.addGlow (place, size, colour);
        }

        // Clustered stars thrown along the vortex's spiral.
        for (int i = 0; i < 260; ++i)
        {
            // The square root spreads stars evenly over the area, with r running from 0.12 to
            // 1.02.
            const auto r = 0.12f + 0.9f * std::sqrt (random.nextFloat());
            const auto arm = random.nextBool() ? 0.0f : juce::MathConstants<float>::pi;
            // Solves paintVortex's phi = θ − 2.6 log (r + 0.03) for phi = 0 or π, where cos (2φ)
            // peaks. Each star therefore lands on an arm crest, jittered by a triangular ±0.5 rad.
            const auto theta = arm + 2.6f * std::log (r + 0.03f) + 0.5f * (random.nextFloat() - random.nextFloat());
            const auto along = std::cos (theta) * r * 118.0f, across = std::sin (theta) * r * 118.0f * 0.90f;
            // The inverse of paintVortex's transform: scale `across` by 0.9, rotate by the −0.45
            // tilt, and move to the centre.
            const juce::Point<float> place { 394.0f + along * std::cos (-0.45f) - across * std::sin (-0.45f),
                                             222.0f + along * std::sin (-0.45f) + across * std::cos (-0.45f) };
            const auto brightness = 0.10f + 1.0f * std::pow (random.nextFloat(), 6.0f);
            canvas.addGlow (place, 1.0f + 0.9f * random.nextFloat(), mix (cool, warm, random.nextFloat() * 0.6f) * brightness);
        }
    }

    // Text as one path, each glyph moved right by `tracking` font heights per preceding glyph.
    juce::Path spacedText (const juce::Font& font, const juce::String& text, float tracking)
    {
        juce::GlyphArrangement glyphs;
        // Lays the text on a baseline at the origin. Glyph 0 is never moved.
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);

        for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
            glyphs.moveRangeOfGlyphs (i, 1, tracking * font.getHeight() * (float) i, 0.0f);

        juce::Path path;
        glyphs.createPath (path);
        return path;
    }

    // Scales the path so that its ink is `height` units high, its left edge at x and its top at y.
    juce::Path placed (juce::Path path, float x, float y, float height)
    {
        // Uses the ink bounds rather than font metrics, so the visible glyphs measure exactly
        // `height` after the uniform scale.
        const auto ink = path.getBounds();
        path.applyTransform (juce::AffineTransform::translation (-ink.getX(), -ink.getY())
                                 .scaled (height / ink.getHeight())
                                 .translated (x, y));
        return path;
    }

    // Text whose ink fills the box exactly: height from the glyphs, width from the letter spacing.
    juce::Path textInBox (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box)
    {
        const auto unspaced = spacedText (font, text, 0.0f).getBounds();
        // This ratio is font units per window unit. The box width converted to font units, minus
        // the unspaced ink width, is spread over length − 1 gaps and expressed in font heights.
        // For example, if five letters have ink 300 x 70 at height 100 and the box is 316.5 x
        // 23.5, the ratio is about 2.98 and tracking is (942.8 − 300) / 400 ≈ 1.61. A negative
        // result tightens the letters.
        const auto inkPerUnit = unspaced.getHeight() / box.getHeight();
        const auto tracking = (box.getWidth() * inkPerUnit - unspaced.getWidth())
                                / ((float) (text.length() - 1) * font.getHeight());
        return placed (spacedText (font, text, tracking), box.getX(), box.getY(), box.getHeight());
    }

    // Text with the given cap height and letter spacing, centred on x.
    juce::Path centredText (const juce::Font& font, const juce::String& text, float centreX, float top, float height, float tracking)
    {
        // Places the ink at x = 0, then shifts it by the distance from its ink centre to centreX.
        auto path = placed (spacedText (font, text, tracking), 0.0f, top, height);
        path.applyTransform (juce::AffineTransform::translation (centreX - path.getBounds().getCentreX(), 0.0f));
        return path;
    }

    juce::Font fontFromData (const void* data, size_t size)
    {
        // Height 100 is only a working size. placed rescales every path uniformly, so tracking (in
        // font heights) scales with it and the printed size does not depend on this value.
        return juce::Font (juce::Typeface::createSystemTypefaceFor (data, size)).withHeight (100.0f);
    }

    void drawForeground (juce::Image& image, const juce::Font& serif)
    {
        // Draws on the tone-mapped 8-bit picture, so the controls sit on top of the light rather
        // than adding to it. The scale of 4 makes drawing coordinates window units.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (pixelsPerUnit));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        const auto sansBold = fontFromData (BinaryData::DMSansBold_ttf, (size_t) BinaryData::DMSansBold_ttfSize);
        const auto sansRegular = fontFromData (BinaryData::DMSansRegular_ttf, (size_t) BinaryData::DMSansRegular_ttfSize);
        const auto white = juce::Colours::white;

        // A soft shadow lifts each knob body off the smoke.
        const auto knobShadow = [&g] (juce::Point<float> centre, float diameter)
        {
            // Twelve discs at 0.045 alpha each, offset 2 units down, with radii growing by 0.7
            // units. Where all twelve overlap, the background keeps 0.955¹² ≈ 58 % of its value.
            // For a 98-unit knob the radii run from 50 to 57.7.
            for (int i = 0; i < 12; ++i)
            {
                const auto spread = diameter * 0.5f + 1.0f + (float) i * 0.7f;
                g.setColour (juce::Colours::black.withAlpha (0.045f));
                g.fillEllipse (juce::Rectangle<float> (spread * 2.0f, spread * 2.0f).withCentre (centre.translated (0.0f, 2.0f)));
            }
        };

        const std::array<std::pair<juce::Point<float>, juce::uint32>, 4> largeKnobs {{
            { { 105.5f, 150.6f }, 0xff1293bc }, { { 205.5f, 250.6f }, 0xff1293bc },
            { { 694.25f, 150.6f }, 0xffcc7b0f }, { { 594.25f, 250.6f }, 0xffcc7b0f } }};

        // All shadows are drawn before any body, so no shadow falls across a neighbouring knob.
        for (const auto& [centre, colour] : largeKnobs)
            knobShadow (centre, 98.0f);

        for (const auto& [centre, colour] : largeKnobs)
        {
            g.setColour (juce::Colour (colour));
            g.fillEllipse (juce::Rectangle<float> (98.0f, 98.0f).withCentre (centre));
        }

        g.setColour (white);

        // Two 36-unit outlined rings per section. Each pair's midpoint matches a caption centre
        // below; for example, 79.75 and 131.1 straddle 105.4.
        for (auto x : { 79.75f, 131.1f, 227.0f, 278.4f, 374.25f, 425.5f, 521.4f, 572.75f, 668.6f, 720.0f })
            g.drawEllipse (juce::Rectangle<float> (36.0f, 36.0f).withCentre ({ x, 395.25f }), 1.4f);

        const std::array<std::pair<const char*, float>, 5> sections {{
            { "GAIN", 105.4f }, { "FILTER", 252.9f }, { "WIDTH", 399.6f }, { "BEND", 547.25f }, { "SLICE", 694.25f } }};

        for (const auto& [caption, centreX] : sections)
            g.fillPath (centredText (sansBold, caption, centreX, 348.5f, 358.25f - 348.5f, 0.22f));

        auto title = serif;
        // Widens the serif glyphs before textInBox measures them, so the fitted tracking already
        // allows for the extra width.
        title.setHorizontalScale (1.4f);
        g.fillPath (textInBox (title, "GYREX", { 241.5f, 31.0f, 558.0f - 241.5f, 54.5f - 31.0f }));
        g.fillPath (textInBox (sansRegular, "3V Evar Uvovud", { 332.5f, 65.0f, 467.0f - 332.5f, 76.0f - 65.0f }));

        // Logo line: a ring with a body on its orbit, then the maker's name.
        const juce::Rectangle<float> mark { 14.0f, 23.5f, 12.5f, 12.5f };
        // Insetting by 0.6 units keeps the 1.1-unit stroke inside the mark's box.
        g.drawEllipse (mark.reduced (0.6f), 1.1f);
        const auto orbit = mark.getWidth() * 0.5f - 0.6f;
        // The body sits on the ring's line, at a radius of 5.65 units, −0.8 rad from the
        // horizontal. With y pointing down, that is up and to the right: an offset of about (3.94,
        // −4.05) from the centre.
        const auto body = mark.getCentre().translated (orbit * std::cos (-0.8f), orbit * std::sin (-0.8f));
        g.fillEllipse (juce::Rectangle<float> (3.6f, 3.6f).withCentre (body));
        g.fillPath (textInBox (serif, "CIRCLEWISE", { 33.0f, 25.75f, 141.0f - 33.0f, 8.0f }));
    }

    // Bitwise reflected CRC-32 with polynomial 0xEDB88320, the form PNG chunks use. 0u − (crc & 1)
    // is all ones only when the low bit is set, so the polynomial is applied only then.
    juce::uint32 crc32 (const juce::uint8* data, size_t size, juce::uint32 crc = 0)
    {
        crc = ~crc;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }

        return ~crc;
    }

    // Inserts a pHYs chunk (3780 pixels per metre, 96 per inch) after IHDR.
    juce::MemoryBlock withPhysicalResolution (const juce::MemoryBlock& png)
    {
        // 33 bytes: the 8-byte signature, then IHDR's length, type, 13 data bytes and CRC. PNG
        // requires IHDR to come first and pHYs to come before the image data, which this position
        // satisfies.
        constexpr size_t headerEnd = 8 + 4 + 4 + 13 + 4;   // signature and the IHDR chunk

        // Length 9 and type, then two big-endian four-byte resolutions and the unit byte 1
        // (metre). The last four slots are left for the CRC.
        std::array<juce::uint8, 4 + 4 + 9 + 4> chunk {
            0, 0, 0, 9, 'p', 'H', 'Y', 's',
            0, 0, 0x0e, 0xc4, 0, 0, 0x0e, 0xc4, 1 };
        // The CRC covers the type and data, 13 bytes, but not the length; it is stored big-endian
        // in bytes 17..20.
        const auto crc = crc32 (chunk.data() + 4, 4 + 9);

        for (size_t i = 0; i < 4; ++i)
            chunk[17 + i] = (juce::uint8) (crc >> (24 - 8 * i));

        juce::MemoryBlock result (png.getData(), headerEnd);
        result.append (chunk.data(), chunk.size());
        result.append (static_cast<const char*> (png.getData()) + headerEnd, png.getSize() - headerEnd);
        return result;
    }

    // Each pixel the mean of the four it stands for.
    juce::Image halved (const juce::Image& full)
    {
        juce::Image half (juce::Image::ARGB, full.getWidth() / 2, full.getHeight() / 2, false);

        for (int y = 0; y < half.getHeight(); ++y)
            for (int x = 0; x < half.getWidth(); ++x)
            {
                // Sums the four source pixels per channel. Adding 2 before dividing rounds to
                // nearest: a sum of 5 gives 1 and a sum of 6 gives 2.
                int sums[4] = {};
                for (const auto& [dx, dy] : { std::pair { 0, 0 }, std::pair { 1, 0 }, std::pair { 0, 1 }, std::pair { 1, 1 } })
                {
                    const auto colour = full.getPixelAt (2 * x + dx, 2 * y + dy);
                    sums[0] += colour.getRed();
                    sums[1] += colour.getGreen();
                    sums[2] += colour.getBlue();
                    sums[3] += colour.getAlpha();
                }

                half.setPixelAt (x, y, juce::Colour ((juce::uint8) ((sums[0] + 2) / 4), (juce::uint8) ((sums[1] + 2) / 4),
                                                     (juce::uint8) ((sums[2] + 2) / 4), (juce::uint8) ((sums[3] + 2) / 4)));
            }

        return half;
    }
}

int main (int argc, char* argv[])
{
    // A wrong argument count exits with 2, separate from the exit code 1 used for read, encode and
    // write failures.
    if (argc != 3)
    {
        std::cerr << "usage: gyrex_artwork <serif font file> <output.png>\n";
        return 2;
    }

    // Keeps JUCE's GUI subsystems set up for the whole run, before any typeface, image or Graphics
    // object is made.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::MemoryBlock serifData;

    // An empty font file is rejected as well as an unreadable one.
    if (! juce::File (argv[1]).loadFileAsData (serifData) || serifData.isEmpty())
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    // The fixed seeds here, together with 31 for the stars and 47 for the dither, are what make
    // repeated runs give identical bytes. Changing any one of them changes the picture.
    const GradientNoise noise (0x6779726578);
    // Every light layer must be added before toImage. The foreground is drawn afterwards on the
    // 8-bit result.
    Canvas canvas;
    paintBackground (canvas, noise);
    paintSmoke (canvas, noise);
    paintVortex (canvas, noise);
    paintStars (canvas, 31);

    auto image = canvas.toImage (47);
    // The typeface is built from serifData's bytes, which live until main returns.
    drawForeground (image, fontFromData (serifData.getData(), serifData.getSize()));

    juce::MemoryOutputStream encoded;

    // Halving happens after the text is drawn, so the lettering is also averaged down to 1600 x
    // 1000.
    if (! juce::PNGImageFormat().writeImageToStream (halved (image), encoded))
    {
        std::cerr << "cannot encode the picture\n";
        return 1;
    }

    const juce::File output (argv[2]);
    // The resolution chunk is spliced into the encoded bytes, so the encoder's own output layout,
    // with IHDR first, is assumed.
    const auto png = withPhysicalResolution (encoded.getMemoryBlock());

    if (! output.replaceWithData (png.getData(), png.getSize()))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << output.getFullPathName() << " (" << png.getSize() << " bytes)\n";
    return 0;
}
