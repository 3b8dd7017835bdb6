// gyrex-host-presets: writes the factory presets as LV2 presets inside the LV2 bundle and as VST3 preset files.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cstring>
#include <iostream>

namespace
{
    struct Failure
    {
        juce::String message;
    };

    // The plug-in's saved state with every parameter at the preset's value:
    // what a host would save right after the preset was picked.
    juce::MemoryBlock stateFor (const FactoryPresets::Preset& preset)
    {
        ZRGyrex3VEvarUvovudAudioProcessor processor;
        FactoryPresets::apply (preset, processor.valueTreeState);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    juce::String stemFor (const FactoryPresets::Preset& preset)
    {
        return FactoryPresets::fileNameFor (preset.name).upToLastOccurrenceOf (".", false, false);
    }

    void write (const juce::File& file, const void* data, size_t size)
    {
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
            throw Failure { "cannot write " + file.getFullPathName() };
    }

    void write (const juce::File& file, const juce::String& text)
    {
        write (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    //==============================================================================
    // LV2: the parameters are patch properties, not ports, and JUCE's wrapper
    // restores them only from the processor's whole state, stored under this
    // key as text in JUCE's own base64 form. A preset therefore carries that
    // state; lilv_state_restore (which hosts such as Ardour call) hands it over.
    const juce::String pluginUri { JucePlugin_LV2URI };
    const juce::String stateKey = pluginUri + ":StateString";

    // The manifest lists the presets after this line, below what JUCE's helper wrote.
    const juce::String manifestMarker = "# The factory presets, described in presets.ttl";

    juce::String presetUri (const FactoryPresets::Preset& preset)
    {
        return pluginUri + ":preset:" + stemFor (preset);
    }

    juce::String turtleString (const juce::String& text)
    {
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }

    const char* const turtlePrefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

    juce::String presetDescriptions()
    {
        juce::String ttl (turtlePrefixes);

        for (const auto& preset : FactoryPresets::all())
            ttl << "\n<" << presetUri (preset) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:label " << turtleString (preset.name) << " ;\n"
                << "\tstate:state [\n"
                << "\t\t<" << stateKey << "> " << turtleString (stateFor (preset).toBase64Encoding()) << "\n"
                << "\t] .\n";

        return ttl;
    }

    juce::String manifestEntries()
    {
        juce::String ttl;
        ttl << manifestMarker << "\n" << turtlePrefixes;

        for (const auto& preset : FactoryPresets::all())
            ttl << "\n<" << presetUri (preset) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:seeAlso <presets.ttl> .\n";

        return ttl;
    }

    // Run again on the same bundle, it replaces its own entries rather than adding more.
    void writeLv2Presets (const juce::File& bundle)
    {
        const auto manifest = bundle.getChildFile ("manifest.ttl");

        if (! manifest.existsAsFile())
            throw Failure { manifest.getFullPathName() + " does not exist: JUCE's LV2 helper writes it first" };

        const auto generated = manifest.loadFileAsString().upToFirstOccurrenceOf (manifestMarker, false, false).trimEnd();
        write (bundle.getChildFile ("presets.ttl"), presetDescriptions());
        write (manifest, generated + "\n\n" + manifestEntries());
    }

    //==============================================================================
    // VST3: a preset file names the class of the audio processor component it
    // belongs to. The class ID is read from the built module itself.
    juce::String componentClassId (const juce::File& module)
    {
        // Not closed: JUCE's copy inside the module keeps its singletons until the process ends.
        auto* library = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
            throw Failure { "cannot load " + module.getFullPathName() + ": " + juce::String (dlerror()) };

        using ModuleEntry = bool (*) (void*);
        using ModuleExit = bool (*)();
        using GetPluginFactory = Steinberg::IPluginFactory* (*)();
        const auto entry = reinterpret_cast<ModuleEntry> (dlsym (library, "ModuleEntry"));
        const auto exit = reinterpret_cast<ModuleExit> (dlsym (library, "ModuleExit"));
        const auto getFactory = reinterpret_cast<GetPluginFactory> (dlsym (library, "GetPluginFactory"));

        if (entry == nullptr || exit == nullptr || getFactory == nullptr || ! entry (library))
            throw Failure { module.getFullPathName() + " is not a VST3 module" };

        constexpr const char* audioModuleClass = "Audio Module Class";
        juce::String classId;

        if (auto* factory = getFactory())
        {
            for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
            {
                Steinberg::PClassInfo info;

                // The file holds the ID's sixteen bytes in order, as hexadecimal digits.
                if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, audioModuleClass) == 0)
                    classId = juce::String::toHexString (info.cid, (int) sizeof (info.cid), 0).toUpperCase();
            }

            factory->release();
        }

        exit();

        if (classId.length() != 32)
            throw Failure { module.getFullPathName() + " has no audio processor class" };

        return classId;
    }

    // A .vstpreset: "VST3", the format version, the class ID and the offset of
    // the chunk list; then the component's state ("Comp") and the controller's
    // ("Cont", empty: JUCE's controller keeps no state of its own); then the
    // list of chunks with their offsets and sizes. Numbers are little-endian.
    juce::MemoryBlock vstPreset (const juce::String& classId, const juce::MemoryBlock& componentState)
    {
        constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
        const auto listOffset = headerSize + (juce::int64) componentState.getSize();

        juce::MemoryOutputStream out;
        out.write ("VST3", 4);
        out.writeInt (1);
        out.write (classId.toRawUTF8(), 32);
        out.writeInt64 (listOffset);
        out << componentState;

        const auto writeEntry = [&out] (const char* id, juce::int64 offset, juce::int64 size)
        {
            out.write (id, 4);
            out.writeInt64 (offset);
            out.writeInt64 (size);
        };

        out.write ("List", 4);
        out.writeInt (2);
        writeEntry ("Comp", headerSize, (juce::int64) componentState.getSize());
        writeEntry ("Cont", listOffset, 0);
        return out.getMemoryBlock();
    }

    // One file per preset, named after it; files of presets no longer built are removed.
    void writeVst3Presets (const juce::File& module, const juce::File& folder)
    {
        const auto classId = componentClassId (module);

        for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
            old.deleteFile();

        for (const auto& preset : FactoryPresets::all())
        {
            const auto file = folder.getChildFile (juce::File::createLegalFileName (preset.name) + ".vstpreset");
            const auto data = vstPreset (classId, stateFor (preset));
            write (file, data.getData(), data.getSize());
        }
    }
}

int main (int argc, char* argv[])
{
    const juce::String mode = argc > 1 ? argv[1] : "";
    const auto path = [&] (int i) { return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i])); };

    if (! ((mode == "lv2" && argc == 3) || (mode == "vst3" && argc == 4)))
    {
        std::cerr << "usage: gyrex-host-presets lv2 BUNDLE-FOLDER\n"
                     "       gyrex-host-presets vst3 MODULE OUTPUT-FOLDER\n";
        return 2;
    }

    try
    {
        // The processor's parameter tree needs the message loop's machinery, though nothing runs it.
        const juce::ScopedJuceInitialiser_GUI juce;

        if (mode == "lv2")
            writeLv2Presets (path (2));
        else
            writeVst3Presets (path (2), path (3));

        return 0;
    }
    catch (const Failure& failure)
    {
        std::cerr << "gyrex-host-presets: " << failure.message << "\n";
        return 1;
    }
}
