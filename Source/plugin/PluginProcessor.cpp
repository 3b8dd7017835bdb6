// The plug-in as hosts see it: its parameters, buses, saved state and editor, around the signal engine.
#include "plugin/PluginProcessor.h"

#include "gui/PluginEditor.h"
#include "plugin/SavedState.h"

namespace
{
    // The parameter's text in a host, both ways, as its kind has it.
    juce::AudioParameterFloatAttributes hostTextFor (const ParameterInfo& info)
    {
        return juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([kind = info.kind] (float value, int maximumLength)
            {
                return ParameterFormats::hostText (kind, value, maximumLength);
            })
            .withValueFromStringFunction ([&info] (const juce::String& text)
            {
                return ParameterFormats::hostValue (text, info.minimum, info.maximum);
            });
    }

    // Each row's id is looked up once, in table order, so index i here matches parameterTable[i];
    // the tree was built from the same table by createParameterLayout, so every lookup should find
    // its parameter, and the assertion checks that in debug builds only.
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

// Members are built in declaration order, and valueTreeState is declared before
// rawParameterValues, so the tree and its parameters exist before findRawParameterValues reads
// them.
ZRGyrex3VEvarUvovudAudioProcessor::ZRGyrex3VEvarUvovudAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMETERS", createParameterLayout()),
      rawParameterValues (findRawParameterValues (valueTreeState))
{
    // The engine holds the table's defaults from construction on, before any prepareToPlay or
    // listener call.
    updateParameters();
}

ZRGyrex3VEvarUvovudAudioProcessor::~ZRGyrex3VEvarUvovudAudioProcessor() = default;

// Registers the listener for each of the table's identifiers; the destructor removes exactly the
// same set.
ParameterListenerRegistration::ParameterListenerRegistration (juce::AudioProcessorValueTreeState& treeToWatch,
                                                              juce::AudioProcessorValueTreeState::Listener& listenerToCall)
    : tree (treeToWatch), listener (listenerToCall)
{
    for (const auto& parameter : parameterTable)
        tree.addParameterListener (parameter.id, &listener);
}

ParameterListenerRegistration::~ParameterListenerRegistration()
{
    for (const auto& parameter : parameterTable)
        tree.removeParameterListener (parameter.id, &listener);
}

// Every parameter, switches and divisions included, is a float parameter; the steps come from the
// row's range, so a division with range 0 to 19 has 20 whole-number values.
juce::AudioProcessorValueTreeState::ParameterLayout ZRGyrex3VEvarUvovudAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    for (const auto& info : parameterTable)
    {
        parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { info.id, 1 },
            info.name,
            info.range(),
            info.defaultValue,
            hostTextFor (info)));
    }

    // The layout takes ownership of the parameters from the vector.
    return { parameters.begin(), parameters.end() };
}

const juce::String ZRGyrex3VEvarUvovudAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void ZRGyrex3VEvarUvovudAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The engine is prepared first, so the settings copied next reach a prepared engine.
    engine.prepare (sampleRate, samplesPerBlock, getTotalNumOutputChannels());
    updateParameters();
    // Transport memory starts afresh at the new sample rate.
    hostTransport = HostTransportMemory (sampleRate);
    // The next LV2 block announces every value.
    valuesToAnnounce = true;
}

void ZRGyrex3VEvarUvovudAudioProcessor::releaseResources()
{
}

void ZRGyrex3VEvarUvovudAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Output channels past the input count may hold leftover data, so they are cleared before the
    // engine reads the buffer.
    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // exchange clears the flag in the same step, so each setting of it leads to one announcement.
    if (wrapperType == wrapperType_LV2 && valuesToAnnounce.exchange (false))
        announceParameterValues();

    // The transport is read for the block's start, and moved on by the block's length only after
    // the engine has used it.
    const auto transport = hostTransport.read (getPlayHead());
    engine.process (buffer, transport);
    hostTransport.advance (buffer.getNumSamples());
    orbitPhase.store (engine.rotationPhase(), std::memory_order_relaxed);
}

OrbitPosition ZRGyrex3VEvarUvovudAudioProcessor::orbitPosition() const noexcept
{
    // On the circle the phase's left-right position and half give; pushed
    // out by a quarter of the radius for every 12 dB the shape takes off.
    const auto phase = orbitPhase.load (std::memory_order_relaxed);
    // For example, across 0.6 gives ahead 0.8 in the front half or -0.8 in the rear; jmax keeps a
    // value just past 1 from making the square root negative.
    const auto across = ChainFormulas::panPositionForPhase (phase);
    const auto ahead = std::sqrt (juce::jmax (0.0, 1.0 - across * across)) * (ChainFormulas::frontHalf (phase) ? 1.0 : -1.0);
    // A shape level of -12 dB gives 1 + 12/48 = 1.25, so across 0.6 lies at 0.75; 0 dB leaves the
    // point on the unit circle.
    const auto distance = 1.0 - engine.shapeLevelDb (phase) / 48.0;
    return { (float) (across * distance), (float) (ahead * distance) };
}

void ZRGyrex3VEvarUvovudAudioProcessor::announceParameterValues()
{
    // The LV2 wrapper sends a patch:Set for every parameter whose listeners
    // heard of a change since its last run, so telling them the values they
    // already hold makes it announce them all.
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

double ZRGyrex3VEvarUvovudAudioProcessor::getTailLengthSeconds() const { return engine.tailLengthSeconds(); }
bool ZRGyrex3VEvarUvovudAudioProcessor::acceptsMidi() const { return false; }
bool ZRGyrex3VEvarUvovudAudioProcessor::producesMidi() const { return false; }
bool ZRGyrex3VEvarUvovudAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* ZRGyrex3VEvarUvovudAudioProcessor::createEditor()
{
    // The editor works on the same parameter tree the processor reads.
    return new ZRGyrex3VEvarUvovudAudioProcessorEditor (*this, valueTreeState);
}

bool ZRGyrex3VEvarUvovudAudioProcessor::hasEditor() const { return true; }

int ZRGyrex3VEvarUvovudAudioProcessor::getNumPrograms() { return 1; }
int ZRGyrex3VEvarUvovudAudioProcessor::getCurrentProgram() { return 0; }
void ZRGyrex3VEvarUvovudAudioProcessor::setCurrentProgram (int) {}
const juce::String ZRGyrex3VEvarUvovudAudioProcessor::getProgramName (int) { return "Default"; }
void ZRGyrex3VEvarUvovudAudioProcessor::changeProgramName (int, const juce::String&) {}

void ZRGyrex3VEvarUvovudAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // When the tree yields no XML, nothing is written and destData stays as it was.
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void ZRGyrex3VEvarUvovudAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = SavedState::read (data, sizeInBytes);

    // The root's tag must match the tree's type, "PARAMETERS", in any letter case; any other
    // document is ignored and every parameter keeps its value.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
        return;

    // Current values are taken before the tree is replaced, so a parameter the document does not
    // list keeps its value instead of going back to its default.
    std::array<float, numParameters> currentValues {};
    for (size_t i = 0; i < currentValues.size(); ++i)
        currentValues[i] = rawParameterValues[i]->load();

    SavedState::prepareParameterChildren (*xml, currentValues);
    valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
    // LV2 hosts hear the restored values on the next block.
    valuesToAnnounce = true;
}

bool ZRGyrex3VEvarUvovudAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    // Only mono or stereo, with the input the same as the output: mono in with stereo out is
    // refused.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void ZRGyrex3VEvarUvovudAudioProcessor::parameterChanged (const juce::String&, float)
{
    // The changed identifier and value are not used; every setting is copied again.
    updateParameters();
}

// Each parameter drives the engine setting of the same name, in table order.
#define GYREX_CHECK_SETTING_ORDER(name, ...) \
    static_assert ((int) ParameterIndex::name == (int) EngineSetting::name, "the parameters and the engine's settings differ in order");
// These checks make the cast of a table index to EngineSetting in updateParameters name the
// matching setting.
GYREX_PARAMETERS (GYREX_CHECK_SETTING_ORDER)
#undef GYREX_CHECK_SETTING_ORDER
static_assert (numParameters == numEngineSettings, "every parameter drives one engine setting");

void ZRGyrex3VEvarUvovudAudioProcessor::updateParameters()
{
    for (size_t i = 0; i < rawParameterValues.size(); ++i)
    {
        // A host that sends a NaN normalised value leaves NaN in the parameter;
        // the engine gets the default instead.
        const auto value = rawParameterValues[i]->load (std::memory_order_relaxed);
        // isfinite also turns aside infinite values, which get the default too.
        engine.set ((EngineSetting) i, std::isfinite (value) ? value : parameterTable[i].defaultValue);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZRGyrex3VEvarUvovudAudioProcessor();
}
