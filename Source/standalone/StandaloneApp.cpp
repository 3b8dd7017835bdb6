// The Standalone app: JUCE's own Standalone window and audio set-up, plus the transport a host would give the processor.
// Only the Standalone executable refers to juce_CreateApplication, so none of
// this reaches the VST3 or LV2.

#include "gui/Style.h"
#include "plugin/PluginProcessor.h"
#include "standalone/StandaloneTransport.h"
#include "standalone/StandaloneTransportBar.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    // JUCE's Standalone window with the transport bar under the plug-in's editor.
    class StandaloneWindow final : public juce::StandaloneFilterWindow
    {
    public:
        StandaloneWindow (const juce::String& title, juce::PropertySet* settings)
            : StandaloneFilterWindow (title, Style::navy, settings, false),
              bar (transport, settings, [this] { return currentParameters(); })
        {
            Component::addAndMakeVisible (bar);

            // Added after the callback that runs the processor, so it is called after it.
            getDeviceManager().addAudioCallback (&transport);
            attachTransport();

            // The base class sized the window before there was a bar to make room for.
            if (auto* content = getContentComponent())
                setContentComponentSize (content->getWidth(), content->getHeight());
        }

        ~StandaloneWindow() override
        {
            // Removing the bar now keeps childrenChanged from handing the
            // transport out again while the members are destroyed.
            removeChildComponent (&bar);

            pluginHolder->stopPlaying();
            getDeviceManager().removeAudioCallback (&transport);

            if (auto* processor = getAudioProcessor())
                processor->setPlayHead (nullptr);
        }

        juce::BorderSize<int> getContentComponentBorder() override
        {
            auto border = StandaloneFilterWindow::getContentComponentBorder();
            border.setBottom (border.getBottom() + StandaloneTransportBar::barHeight);
            return border;
        }

        void resized() override
        {
            StandaloneFilterWindow::resized();
            bar.setBounds (getBorderThickness().subtractedFrom (getLocalBounds())
                               .removeFromBottom (StandaloneTransportBar::barHeight));
        }

        // The Options menu's "Reset to default state" makes a new processor and
        // gives the window new content for it; the new processor needs the transport.
        void childrenChanged() override
        {
            StandaloneFilterWindow::childrenChanged();
            attachTransport();
        }

        // Reached by keys that nothing focused has used, so a space typed into
        // a text field stays a space.
        bool keyPressed (const juce::KeyPress& key) override
        {
            if (key == juce::KeyPress::spaceKey)
            {
                bar.togglePlaying();
                return true;
            }

            return StandaloneFilterWindow::keyPressed (key);
        }

    private:
        juce::AudioProcessorValueTreeState* currentParameters()
        {
            auto* processor = dynamic_cast<ZRGyrex3VEvarUvovudAudioProcessor*> (getAudioProcessor());
            return processor != nullptr ? &processor->valueTreeState : nullptr;
        }

        void attachTransport()
        {
            if (auto* processor = getAudioProcessor())
                transport.attachTo (*processor);
        }

        StandaloneTransport transport;
        StandaloneTransportBar bar;
    };

    // As JUCE's own Standalone application, with our window.
    class StandaloneApp final : public juce::JUCEApplication
    {
    public:
        StandaloneApp()
        {
            // The same settings file as JUCE's Standalone, so earlier settings carry over.
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
           #if JUCE_LINUX || JUCE_BSD
            options.folderName = "~/.config";
           #endif
            appProperties.setStorageParameters (options);
        }

        const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            mainWindow = std::make_unique<StandaloneWindow> (getApplicationName(), appProperties.getUserSettings());
            mainWindow->setVisible (true);
        }

        void shutdown() override
        {
            mainWindow = nullptr;
            appProperties.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (mainWindow != nullptr)
                mainWindow->pluginHolder->savePluginState();

            // An open dialog (such as the audio settings) is closed first.
            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay (100, []
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            }
            else
            {
                quit();
            }
        }

    private:
        juce::ApplicationProperties appProperties;
        std::unique_ptr<StandaloneWindow> mainWindow;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
