/*
 * Audio processor whose float parameters are built from parameterTable. It listens to each
 * parameter, and on any change, and in prepareToPlay, it copies every current value into the
 * engine's mirror slots. Block processing only clears output channels that have no matching input,
 * so the input audio passes through unchanged. State is saved as XML of the parameter tree. It is
 * restored only from what SavedState::read accepts, and only when the root tag matches the tree's
 * type.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "SavedState.h"

namespace
{
    // Values are scaled by 100 and truncated, so anything strictly between -0.01 and 0.01 shows as
    // "0". For example, 0.009 gives (int) 0.9, which is 0. Other values show with two decimals.
    juce::AudioParameterFloatAttributes widthPanAttributes()
    {
        return juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float value, int)
            {
                // Anything that shows as 0.00 reads as a plain "0".
                if ((int) (value * 100.0f) == 0)
                    return juce::String ("0");

                return juce::String (value, 2);
            })
            .withValueFromStringFunction ([] (const juce::String& text)
            {
                return text == "0" ? 0.0f : text.getFloatValue();
            });
    }

    // Each entry is looked up by id in table order, so index i of the result matches
    // parameterTable[i]. In debug builds the assertion flags an id the tree does not hold.
    std::array<std::atomic<float>*, numParameters> findRawParameterValues (juce::AudioProcessorValueTreeState& tree)
    {
        std::array<std::atomic<float>*, numParameters> values {};

        for (size_t i = 0; i < values.size(); ++i)
        {
            values[i] = tree.getRawParameterValue (parameterTable[i].id);
            jassert (values[i] != nullptr);
        }

        return values;
    }
}

// rawParameterValues is filled from valueTreeState, so the tree must already be built. One
// listener is registered per table entry, and it routes every change to parameterChanged.
ZRGyrex3VEvarUvovudAudioProcessor::ZRGyrex3VEvarUvovudAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMETERS", createParameterLayout()),
      rawParameterValues (findRawParameterValues (valueTreeState))
{
    for (const auto& parameter : parameterTable)
        valueTreeState.addParameterListener (parameter.id, this);
}

ZRGyrex3VEvarUvovudAudioProcessor::~ZRGyrex3VEvarUvovudAudioProcessor()
{
    for (const auto& parameter : parameterTable)
        valueTreeState.removeParameterListener (parameter.id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout ZRGyrex3VEvarUvovudAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    for (const auto& info : parameterTable)
    {
        // This compares addresses, not text, so only the entry whose id is the widthPanID object
        // itself gets the custom display attributes.
        const auto attributes = &info.id == &widthPanID ? widthPanAttributes()
                                                         : juce::AudioParameterFloatAttributes();

        parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { info.id, 1 },
            info.name,
            juce::NormalisableRange<float> (info.minimum, info.maximum, info.interval, info.skew),
            info.defaultValue,
            attributes));
    }

    return { parameters.begin(), parameters.end() };
}

const juce::String ZRGyrex3VEvarUvovudAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void ZRGyrex3VEvarUvovudAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The rate is set before the values are copied, so the engine has both before playback starts.
    engine.sampleRate = (float) sampleRate;
    updateParameters();
}

void ZRGyrex3VEvarUvovudAudioProcessor::releaseResources()
{
}

void ZRGyrex3VEvarUvovudAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // With 2 inputs and a 4-channel buffer, only channels 2 and 3 are zeroed.
    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

double ZRGyrex3VEvarUvovudAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZRGyrex3VEvarUvovudAudioProcessor::acceptsMidi() const { return false; }
bool ZRGyrex3VEvarUvovudAudioProcessor::producesMidi() const { return false; }
bool ZRGyrex3VEvarUvovudAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* ZRGyrex3VEvarUvovudAudioProcessor::createEditor()
{
    return new ZRGyrex3VEvarUvovudAudioProcessorEditor (*this, valueTreeState);
}

bool ZRGyrex3VEvarUvovudAudioProcessor::hasEditor() const { return true; }

int ZRGyrex3VEvarUvovudAudioProcessor::getNumPrograms() { return 1; }
int ZRGyrex3VEvarUvovudAudioProcessor::getCurrentProgram() { return 0; }
void ZRGyrex3VEvarUvovudAudioProcessor::setCurrentProgram (int) {}
const juce::String ZRGyrex3VEvarUvovudAudioProcessor::getProgramName (int) { return {}; }
void ZRGyrex3VEvarUvovudAudioProcessor::changeProgramName (int, const juce::String&) {}

void ZRGyrex3VEvarUvovudAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // If no XML can be made from the snapshot, destData is left as it was.
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void ZRGyrex3VEvarUvovudAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = SavedState::read (data, sizeInBytes);

    // Unreadable data, or a root tag that differs from the tree's type (compared without case),
    // leaves the current state untouched.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
        return;

    valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
}

bool ZRGyrex3VEvarUvovudAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    // Mono or stereo output only, with a matching input, so mono in with stereo out is refused.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void ZRGyrex3VEvarUvovudAudioProcessor::parameterChanged (const juce::String&, float)
{
    updateParameters();
}

void ZRGyrex3VEvarUvovudAudioProcessor::updateParameters()
{
    // Each slot is its own atomic with relaxed order, so a reader may see some slots updated and
    // others not yet.
    for (size_t i = 0; i < rawParameterValues.size(); ++i)
        engine.mirror ((ParameterIndex) i).store (rawParameterValues[i]->load (std::memory_order_relaxed),
                                                  std::memory_order_relaxed);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZRGyrex3VEvarUvovudAudioProcessor();
}
