/*
 * Reads the rows the peer benchmark saved and renders them as a PNG bar chart, with one row per
 * configuration and each bar's length set by its ratio to the reference peer. main checks the
 * arguments, starts JUCE, and hands the parsed rows to drawChart. drawChart sizes the image from
 * the row count, draws the title, the scale and each row, and returns the image to be written.
 * Every drawing helper works in logical units on a canvas scaled by pixelScale. The scale and the
 * bars share one scaleEnd value, so the ticks and bar ends line up.
 */
#include "Results.h"

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

// Draws the peer benchmark's results as a bar chart: the cost per frame of
// each configuration as a ratio to the reference peer, ours beside the peers.
namespace
{
    // Layout is in logical units; pixelScale multiplies them into image pixels, so the image is
    // 1920 pixels wide.
    constexpr float width = 960.0f;
    constexpr float rowHeight = 34.0f;
    constexpr float top = 92.0f;
    constexpr float bottom = 56.0f;
    constexpr float labelWidth = 330.0f;
    constexpr float margin = 24.0f;
    constexpr float pixelScale = 2.0f;

    const juce::Colour background (0xfffbfbfa);
    const juce::Colour ink (0xff202124);
    const juce::Colour faintInk (0xff6b6f76);
    const juce::Colour gridLine (0xffe3e4e6);
    const juce::Colour ourBar (0xff1f8a8a);
    const juce::Colour peerBar (0xffa4a8ae);

    juce::Font font (bool bold, float height)
    {
        // Both typefaces are built once from the embedded font data on the first call and reused
        // after that, so the first call must come after JUCE has been initialised.
        static const auto boldTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansBold_ttf,
                                                                                  (size_t) BinaryData::DMSansBold_ttfSize);
        static const auto regularTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansRegular_ttf,
                                                                                     (size_t) BinaryData::DMSansRegular_ttfSize);
        return juce::Font (bold ? boldTypeface : regularTypeface).withHeight (height);
    }

    // This suffix follows every scale tick label and every row's ratio.
    const juce::String times = juce::String::fromUTF8 ("\xc3\x97");

    // The scale's end: the largest ratio rounded up to a half, at least 1.5.
    double scaleEnd (const std::vector<ResultRow>& rows)
    {
        double largest = 1.0;
        for (const auto& row : rows)
            largest = std::max (largest, row.ratioToReference);

        // Doubling, adding a quarter and rounding up leaves at least an eighth of headroom. A
        // largest ratio of 2.3 gives ceil(4.85)/2 = 2.5, 2.4 gives ceil(5.05)/2 = 3.0, and an
        // exact 2.0 also moves up to 2.5. Because largest starts at 1.0, an empty list still
        // yields 1.5.
        return std::max (1.5, std::ceil (largest * 2.0 + 0.25) / 2.0);
    }

    void drawTitle (juce::Graphics& g)
    {
        g.setColour (ink);
        g.setFont (font (true, 21.0f));
        g.drawText ("CPU cost per frame, relative to Calf Rotary Speaker", juce::Rectangle<float> (margin, 18.0f, width - 2 * margin, 28.0f),
                    juce::Justification::centredLeft);

        g.setColour (faintInk);
        g.setFont (font (false, 14.0f));
        g.drawText ("LV2 instances run round-robin in one process: 48 kHz stereo noise, 120 bpm, median thread CPU time of run(). Lower is cheaper.",
                    juce::Rectangle<float> (margin, 48.0f, width - 2 * margin, 20.0f), juce::Justification::centredLeft);
    }

    void drawScale (juce::Graphics& g, juce::Rectangle<float> plot, double end)
    {
        // Scales past 4 use whole steps so the labels don't crowd; an end of 3.0 gives ticks at 0,
        // 0.5, and so on up to 3.0.
        const auto step = end > 4.0 ? 1.0 : 0.5;
        g.setFont (font (false, 13.0f));

        // The small tolerance keeps the last tick when repeated additions of step land just above
        // end.
        for (double tick = 0.0; tick <= end + 1.0e-9; tick += step)
        {
            const auto x = plot.getX() + (float) (tick / end) * plot.getWidth();
            // The 1.0 line marks the reference peer, so it is drawn darker and thicker than the
            // other grid lines.
            const auto isReference = std::abs (tick - 1.0) < 1.0e-9;

            g.setColour (isReference ? faintInk : gridLine);
            g.drawLine (x, plot.getY() - 6.0f, x, plot.getBottom(), isReference ? 1.5f : 1.0f);

            g.setColour (faintInk);
            g.drawText (juce::String (tick, 1) + times, juce::Rectangle<float> (x - 30.0f, plot.getBottom() + 6.0f, 60.0f, 18.0f),
                        juce::Justification::centred);
        }
    }

    void drawRow (juce::Graphics& g, const ResultRow& row, juce::Rectangle<float> rowArea, float plotX, float plotWidth, double end)
    {
        g.setColour (ink);
        g.setFont (font (row.ours, 15.0f));
        g.drawText (row.name, rowArea.withWidth (labelWidth - 12.0f), juce::Justification::centredRight);

        // Dividing by the shared end keeps the bar aligned with the ticks, and since end exceeds
        // every ratio, bars stay inside the plot.
        const auto barLength = (float) (row.ratioToReference / end) * plotWidth;
        const auto bar = juce::Rectangle<float> (plotX, rowArea.getY() + 7.0f, barLength, rowArea.getHeight() - 14.0f);
        g.setColour (row.ours ? ourBar : peerBar);
        g.fillRoundedRectangle (bar, 3.0f);

        g.setColour (ink);
        g.setFont (font (false, 14.0f));
        // The value text starts just right of the bar and relies on the 190-unit strip left free
        // to the right of the plot.
        g.drawText (juce::String (row.ratioToReference, 2) + times + "   " + juce::String (row.nsPerFrame, 1) + " ns/frame",
                    juce::Rectangle<float> (bar.getRight() + 8.0f, rowArea.getY(), 200.0f, rowArea.getHeight()),
                    juce::Justification::centredLeft);
    }

    juce::Image drawChart (const std::vector<ResultRow>& rows)
    {
        // With 5 rows the height is 92 + 170 + 56 = 318 units, so the image is 1920 × 636 pixels.
        const auto height = top + rowHeight * (float) rows.size() + bottom;
        juce::Image image (juce::Image::RGB, (int) (width * pixelScale), (int) (height * pixelScale), true);
        juce::Graphics g (image);
        // Scaling the context lets every helper draw in logical units while the image gets twice
        // the resolution.
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        g.fillAll (background);

        drawTitle (g);

        // The plot starts after the label column and leaves 190 units on the right for value text,
        // so it is 960 − 48 − 330 − 190 = 392 units wide.
        const auto plot = juce::Rectangle<float> (margin + labelWidth, top, width - 2 * margin - labelWidth - 190.0f, rowHeight * (float) rows.size());
        const auto end = scaleEnd (rows);
        drawScale (g, plot, end);

        for (size_t i = 0; i < rows.size(); ++i)
            drawRow (g, rows[i], juce::Rectangle<float> (margin, top + rowHeight * (float) i, width - 2 * margin, rowHeight),
                     plot.getX(), plot.getWidth(), end);

        return image;
    }
}

int main (int argc, char* argv[])
{
    // Exit code 2 means wrong usage, 1 means any thrown error, and 0 means success.
    if (argc != 3)
    {
        std::cerr << "usage: gyrex_peer_chart <results from gyrex_peer_benchmark --results> <chart.png>\n";
        return 2;
    }

    try
    {
        // JUCE's GUI subsystem must be up before typefaces and images are created, and it stays up
        // until this block ends.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto image = drawChart (readResults (argv[1]));

        // A relative path is resolved against the working directory.
        const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        // FileOutputStream appends to an existing file, so an old chart is deleted first to keep
        // its bytes out of the new one.
        output.deleteFile();
        juce::FileOutputStream stream (output);

        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
            throw std::runtime_error ("cannot write " + output.getFullPathName().toStdString());

        std::cout << "wrote " << output.getFullPathName() << "\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "gyrex_peer_chart: " << e.what() << "\n";
        return 1;
    }
}
