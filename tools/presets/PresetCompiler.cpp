// gyrex-presets: checks the factory preset files and writes the source that builds them into the plug-in.
#include "plugin/FactoryPresets.h"

#include <cstdio>
#include <iostream>
#include <map>

namespace
{
    // Enough digits to give back the same float.
    juce::String floatLiteral (float value)
    {
        char text[32];
        // The %.9g format prints nine significant digits, which is enough for every float to read
        // back as the same float; 0.1f, for example, prints as 0.100000001.
        std::snprintf (text, sizeof (text), "%.9g", (double) value);
        return text;
    }

    // Builds the whole generated source as one string: a function returning a function-local
    // static vector with one brace-initialised entry per preset, in the order of the vector passed
    // in.
    juce::String sourceFor (const std::vector<FactoryPresets::Preset>& presets)
    {
        juce::String source;
        source << "// The factory presets, written by gyrex-presets from the presets folder at build time.\n"
               << "#include \"plugin/FactoryPresets.h\"\n\n"
               << "const std::vector<FactoryPresets::Preset>& FactoryPresets::all()\n"
               << "{\n"
               << "    static const std::vector<Preset> presets {\n";

        for (const auto& preset : presets)
        {
            juce::StringArray values;
            for (const auto value : preset.values)
                values.add (floatLiteral (value));

            // Names hold only letters, digits, spaces, hyphens and apostrophes, none of which needs escaping.
            source << "        { \"" << preset.name << "\", { " << values.joinIntoString (", ") << " } },\n";
        }

        source << "    };\n\n"
               << "    return presets;\n"
               << "}\n";
        return source;
    }
}

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cerr << "usage: gyrex-presets OUTPUT.cpp PRESET-FILE...\n";
        return 2;
    }

    juce::StringArray errors;
    std::map<juce::String, FactoryPresets::Preset> presetsByName;

    // Arguments from index 2 on are preset files, and argv[1] is the output path. The output is
    // touched only after every input has passed.
    for (int i = 2; i < argc; ++i)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i])));
        const auto source = file.getFullPathName();
        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes))
        {
            errors.add (source + ": cannot read");
            continue;
        }

        // Errors from every file are gathered rather than stopping at the first, so a single run
        // reports all the problems. The full path is given as the source for the parser's
        // messages.
        const auto reading = FactoryPresets::parse ({ static_cast<const char*> (bytes.getData()), bytes.getSize() }, source);
        errors.addArray (reading.errors);

        const auto preset = reading.preset();
        if (! preset)
            continue;

        // The file name must be exactly what fileNameFor gives for the preset's name, so renaming
        // a preset without renaming its file fails. A duplicate name is checked only after that.
        if (FactoryPresets::fileNameFor (preset->name) != file.getFileName())
            errors.add (source + ": the preset named '" + preset->name + "' belongs in " + FactoryPresets::fileNameFor (preset->name));
        else if (presetsByName.count (preset->name) != 0)
            errors.add (source + ": another file already has the name '" + preset->name + "'");
        else
            presetsByName.emplace (preset->name, *preset);
    }

    // Any error stops the run before anything is written, so a bad preset never reaches the
    // generated source.
    if (! errors.isEmpty())
    {
        std::cerr << errors.joinIntoString ("\n") << "\ngyrex-presets: " << errors.size()
                  << (errors.size() == 1 ? " error" : " errors") << " in the factory presets\n";
        return 1;
    }

    // presetsByName is a std::map, so the generated list is sorted by name whatever order the
    // files were given in.
    std::vector<FactoryPresets::Preset> presets;
    for (const auto& entry : presetsByName)
        presets.push_back (entry.second);

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! output.getParentDirectory().createDirectory() || ! output.replaceWithText (sourceFor (presets)))
    {
        std::cerr << "gyrex-presets: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
