/*
 * Runs one LV2 plug-in from a single bundle through lilv for tests and tools. Impl's constructor
 * finds the plug-in, sorts its ports into buffers, instantiates it with URID, options and
 * bounded-block features, connects the ports, opens an event sequence on the first atom input and
 * activates the instance. Between run calls, setControl writes port slots, and sendPatchSet and
 * sendPosition append events to the open sequence. run connects the caller's audio, processes,
 * then reopens an empty sequence, so queued events reach exactly one block. receivedPatchSets
 * reads what the last run wrote to the first atom output; saveState, restoreState and loadPreset
 * move control values and plug-in state through lilv.
 */
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace
{
    // urid:map and urid:unmap. A plug-in may map from any of its threads, hence the lock.
    class UridTable
    {
    public:
        // A URI seen for the first time gets the next free ID, size + 1, so IDs run 1, 2, 3… and 0
        // is never issued. A URI mapped again returns its existing ID.
        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            const auto [entry, added] = ids.try_emplace (uri, (LV2_URID) (uris.size() + 1));

            // The map's keys never move, so unmap can hand out pointers into them.
            if (added)
                uris.push_back (&entry->first);

            return entry->second;
        }

        const char* unmap (LV2_URID id) const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // ID n is stored at uris[n - 1]; 0 and any ID never issued yield nullptr.
            return id >= 1 && id <= uris.size() ? uris[id - 1]->c_str() : nullptr;
        }

        // The table itself is the handle. The captureless lambdas convert to the plain C function
        // pointers the LV2 structs need, so the table must outlive every plug-in call that maps.
        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle table, const char* uri)
                                        { return static_cast<UridTable*> (table)->map (uri); } };
        LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle table, LV2_URID id)
                                            { return static_cast<const UridTable*> (table)->unmap (id); } };

    private:
        // Mutable so the const unmap can still take the lock.
        mutable std::mutex mutex;
        std::unordered_map<std::string, LV2_URID> ids;
        std::vector<const std::string*> uris;
    };

    struct WorldDeleter { void operator() (LilvWorld* world) const { lilv_world_free (world); } };
    struct NodeDeleter { void operator() (LilvNode* node) const { lilv_node_free (node); } };
    struct InstanceDeleter { void operator() (LilvInstance* instance) const { lilv_instance_free (instance); } };
    struct StateDeleter { void operator() (LilvState* state) const { lilv_state_free (state); } };

    using World = std::unique_ptr<LilvWorld, WorldDeleter>;
    using Node = std::unique_ptr<LilvNode, NodeDeleter>;
    using Instance = std::unique_ptr<LilvInstance, InstanceDeleter>;
    using State = std::unique_ptr<LilvState, StateDeleter>;

    // lilv wants a bundle as a file URI that ends with a slash.
    Node bundleUri (LilvWorld& world, std::string folder)
    {
        if (folder.empty() || folder.back() != '/')
            folder += '/';

        return Node (lilv_new_file_uri (&world, nullptr, folder.c_str()));
    }

    // An atom port's buffer: an LV2_Atom header, then `capacity` bytes, 64-bit aligned.
    class AtomBuffer
    {
    public:
        // Storage is counted in 64-bit words, rounding up. For example, a capacity of 100 bytes
        // plus the 8-byte atom header gives (8 + 100 + 7) / 8 = 14 words, which is 112 bytes.
        AtomBuffer (uint32_t portIndex, uint32_t capacityInBytes)
            : port (portIndex), capacity (capacityInBytes),
              storage ((sizeof (LV2_Atom) + capacityInBytes + 7) / 8, 0)
        {
        }

        LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
        const LV2_Atom_Sequence* sequence() const { return reinterpret_cast<const LV2_Atom_Sequence*> (storage.data()); }
        uint8_t* bytes() { return reinterpret_cast<uint8_t*> (storage.data()); }
        // This includes up to 7 rounding bytes beyond header plus capacity; the forge is given all
        // of them.
        uint32_t totalBytes() const { return (uint32_t) (storage.size() * 8); }

        // An input with no events.
        void makeEmptySequence (LV2_URID sequenceType)
        {
            // An empty sequence's size covers only its unit and pad fields.
            sequence()->atom.size = sizeof (LV2_Atom_Sequence_Body);
            sequence()->atom.type = sequenceType;
            sequence()->body.unit = 0;
            sequence()->body.pad = 0;
        }

        // An output the plug-in may fill: a chunk of the whole capacity.
        void offerSpace (LV2_URID chunkType)
        {
            // For an output, the atom's size tells the plug-in how much room follows the header.
            // The plug-in overwrites size and type, so this is repeated before every run.
            sequence()->atom.size = capacity;
            sequence()->atom.type = chunkType;
        }

        const uint32_t port;

    private:
        uint32_t capacity;
        std::vector<uint64_t> storage;
    };

    // The value sits right after the atom header. Double and 64-bit integer values are narrowed to
    // float, and any other type gives no value.
    std::optional<float> numberIn (const LV2_Atom& atom, const LV2_Atom_Forge& types)
    {
        const auto* body = &atom + 1;

        if (atom.type == types.Float)  return *reinterpret_cast<const float*> (body);
        if (atom.type == types.Double) return (float) *reinterpret_cast<const double*> (body);
        if (atom.type == types.Int)    return (float) *reinterpret_cast<const int32_t*> (body);
        if (atom.type == types.Long)   return (float) *reinterpret_cast<const int64_t*> (body);
        return std::nullopt;
    }
}

struct Lv2Host::Impl
{
    Impl (const std::string& bundleFolder, const std::string& pluginUri, const Settings& settingsToUse);
    ~Impl();

    LV2_URID map (const char* uri) { return urids.map (uri); }

    void describePorts();
    uint32_t largestAtomMinimumSize() const;
    void instantiate();
    void throwIfAFeatureIsMissing() const;
    void connectPorts();
    float initialControlValue (const LilvPort& controlPort, float minimum, float defaultValue) const;
    void restore (const LilvState& state);

    void startInputSequence();
    void checkWritten (bool written);
    uint32_t controlPortFor (const std::string& symbol) const;

    Settings settings;
    UridTable urids;
    World world { lilv_world_new() };
    const LilvPlugin* plugin = nullptr;

    struct Nodes
    {
        explicit Nodes (LilvWorld& w)
            : input (lilv_new_uri (&w, LV2_CORE__InputPort)),
              audio (lilv_new_uri (&w, LV2_CORE__AudioPort)),
              control (lilv_new_uri (&w, LV2_CORE__ControlPort)),
              cv (lilv_new_uri (&w, LV2_CORE__CVPort)),
              atom (lilv_new_uri (&w, LV2_ATOM__AtomPort)),
              connectionOptional (lilv_new_uri (&w, LV2_CORE__connectionOptional)),
              designation (lilv_new_uri (&w, LV2_CORE__designation)),
              enabled (lilv_new_uri (&w, LV2_CORE__enabled)),
              freeWheeling (lilv_new_uri (&w, LV2_CORE__freeWheeling)),
              minimumSize (lilv_new_uri (&w, LV2_RESIZE_PORT__minimumSize))
        {
        }

        Node input, audio, control, cv, atom, connectionOptional, designation, enabled, freeWheeling, minimumSize;
    };
    // Built from *world, so world must stay declared above this member.
    Nodes nodes { *world };

    std::vector<uint32_t> audioInputs, audioOutputs, unconnectedPorts;
    std::vector<float> controlValues;      // one per port, so any control port can point at its own
    // Symbol to port index, for control inputs only.
    std::unordered_map<std::string, uint32_t> controlInputs;
    std::vector<AtomBuffer> atomInputs, atomOutputs;
    std::vector<std::pair<uint32_t, std::vector<float>>> cvBuffers;

    // The options hand the plug-in pointers to these fields, which stay put because Impl lives
    // behind a unique_ptr and is never moved.
    int32_t maxBlockLength = 0, minBlockLength = 1, sequenceSize = 0;
    float sampleRate = 0.0f;
    // The plug-in receives this vector's data pointer, so the vector must not be resized after
    // instantiate.
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedBlockLengthFeature {};
    std::vector<const LV2_Feature*> features;

    LV2_Atom_Forge forge {};
    // Stays pushed on the forge's stack while the input sequence is open, so each event written
    // also grows the sequence's size.
    LV2_Atom_Forge_Frame sequenceFrame {};
    LV2_URID chunkType = 0, patchSet = 0, patchProperty = 0, patchValue = 0;

    // Declared last, so it is destroyed first, while the world, URID table and buffers it points
    // into are still alive.
    Instance instance;
};

Lv2Host::Impl::Impl (const std::string& bundleFolder, const std::string& pluginUri, const Settings& settingsToUse)
    : settings (settingsToUse)
{
    // Zero or negative values are rejected before any lilv work is done.
    if (settings.maxBlockLength < 1 || settings.sampleRate <= 0.0)
        throw std::invalid_argument ("Lv2Host: the sample rate and the maximum block length must be positive");

    // Only this bundle is read, so a copy of the plug-in installed elsewhere cannot stand in for it.
    const auto bundle = bundleUri (*world, bundleFolder);
    lilv_world_load_bundle (world.get(), bundle.get());

    const Node uri (lilv_new_uri (world.get(), pluginUri.c_str()));
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri.get());

    if (plugin == nullptr)
        throw std::runtime_error ("Lv2Host: " + bundleFolder + " does not describe " + pluginUri);

    // Maps the forge's atom type URIDs (Int, Float, Sequence…), which describePorts and
    // instantiate read, so it must come before them.
    lv2_atom_forge_init (&forge, &urids.mapFeature);
    chunkType = map (LV2_ATOM__Chunk);
    patchSet = map (LV2_PATCH__Set);
    patchProperty = map (LV2_PATCH__property);
    patchValue = map (LV2_PATCH__value);

    // Order matters: the buffers and the atom capacity must exist before instantiate passes
    // sequenceSize; ports can be connected only to an instance; and the sequence opens on finished
    // buffers before activation.
    describePorts();
    instantiate();
    connectPorts();
    startInputSequence();
    lilv_instance_activate (instance.get());
}

Lv2Host::Impl::~Impl()
{
    // Deactivates while the instance still exists; the Instance member then frees it.
    lilv_instance_deactivate (instance.get());
}

void Lv2Host::Impl::describePorts()
{
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
    // lilv writes NaN where a port declares no minimum or default, and initialControlValue tests
    // for that.
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
    controlValues.assign (numPorts, 0.0f);

    // Takes the larger of the requested and the plug-in's declared size: a request of 4096 against
    // a declared minimum of 8192 gives 8192, and that value is reported back in the options.
    const auto atomCapacity = std::max ((uint32_t) settings.sequenceSize, largestAtomMinimumSize());
    sequenceSize = (int32_t) atomCapacity;

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* p = lilv_plugin_get_port_by_index (plugin, index);
        const auto isInput = lilv_port_is_a (plugin, p, nodes.input.get());

        if (lilv_port_is_a (plugin, p, nodes.audio.get()))
        {
            (isInput ? audioInputs : audioOutputs).push_back (index);
        }
        else if (lilv_port_is_a (plugin, p, nodes.control.get()))
        {
            // Control outputs keep their 0 slot; connectPorts still connects them.
            if (isInput)
            {
                controlValues[index] = initialControlValue (*p, minimum[index], defaults[index]);
                controlInputs.emplace (lilv_node_as_string (lilv_port_get_symbol (plugin, p)), index);
            }
        }
        else if (lilv_port_is_a (plugin, p, nodes.atom.get()))
        {
            (isInput ? atomInputs : atomOutputs).emplace_back (index, atomCapacity);
        }
        else if (lilv_port_is_a (plugin, p, nodes.cv.get()))
        {
            // Each CV port gets a buffer of maxBlockLength samples, enough for any block that run
            // accepts.
            cvBuffers.emplace_back (index, std::vector<float> ((size_t) settings.maxBlockLength, 0.0f));
        }
        else if (lilv_port_has_property (plugin, p, nodes.connectionOptional.get()))
        {
            // A port of any other kind is allowed only if it is connection-optional, and it is
            // later connected to null.
            unconnectedPorts.push_back (index);
        }
        else
        {
            // Any other port kind aborts construction.
            throw std::runtime_error (std::string ("Lv2Host: port ")
                                      + lilv_node_as_string (lilv_port_get_symbol (plugin, p))
                                      + " is of a kind this host does not serve");
        }
    }

    // Every atom input starts as a valid empty sequence; startInputSequence later takes over the
    // first one.
    for (auto& input : atomInputs)
        input.makeEmptySequence (forge.Sequence);
}

// Negative declared sizes count as 0, and values that are not integers are ignored.
uint32_t Lv2Host::Impl::largestAtomMinimumSize() const
{
    uint32_t largest = 0;

    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const Node size (lilv_port_get (plugin, lilv_plugin_get_port_by_index (plugin, index), nodes.minimumSize.get()));

        if (size != nullptr && lilv_node_is_int (size.get()))
            largest = std::max (largest, (uint32_t) std::max (0, lilv_node_as_int (size.get())));
    }

    return largest;
}

// Checked in order: an enabled designation gives 1, a free-wheeling one gives 0, then the declared
// default, then the minimum, and otherwise 0.
float Lv2Host::Impl::initialControlValue (const LilvPort& controlPort, float minimum, float defaultValue) const
{
    const Node designation (lilv_port_get (plugin, &controlPort, nodes.designation.get()));

    if (designation != nullptr && lilv_node_equals (designation.get(), nodes.enabled.get()))
        return 1.0f;

    if (designation != nullptr && lilv_node_equals (designation.get(), nodes.freeWheeling.get()))
        return 0.0f;

    if (! std::isnan (defaultValue))
        return defaultValue;

    return std::isnan (minimum) ? 0.0f : minimum;
}

void Lv2Host::Impl::instantiate()
{
    // Copied into members because the options below point at them rather than at settings.
    maxBlockLength = settings.maxBlockLength;
    sampleRate = (float) settings.sampleRate;

    const auto intType = forge.Int, floatType = forge.Float;
    // The zeroed last entry ends the options array.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedBlockLengthFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The trailing nullptr ends the feature list for the plug-in.
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockLengthFeature, nullptr };

    throwIfAFeatureIsMissing();
    instance.reset (lilv_plugin_instantiate (plugin, settings.sampleRate, features.data()));

    if (instance == nullptr)
        throw std::runtime_error (std::string ("Lv2Host: could not instantiate ")
                                  + lilv_node_as_uri (lilv_plugin_get_uri (plugin)));
}

void Lv2Host::Impl::throwIfAFeatureIsMissing() const
{
    auto* required = lilv_plugin_get_required_features (plugin);
    std::string missing;

    LILV_FOREACH (nodes, i, required)
    {
        const std::string uri = lilv_node_as_uri (lilv_nodes_get (required, i));
        // end() - 1 skips the terminating nullptr; features are matched by comparing URI strings.
        const auto provided = std::any_of (features.begin(), features.end() - 1,
                                           [&uri] (const LV2_Feature* f) { return uri == f->URI; });
        if (! provided)
            missing += " " + uri;
    }

    lilv_nodes_free (required);

    if (! missing.empty())
        throw std::runtime_error ("Lv2Host: the plug-in needs features this host lacks:" + missing);
}

void Lv2Host::Impl::connectPorts()
{
    // Every control port, input or output, points at its own slot, so setControl takes effect at
    // the next run with no reconnection.
    for (uint32_t index = 0; index < controlValues.size(); ++index)
        if (lilv_port_is_a (plugin, lilv_plugin_get_port_by_index (plugin, index), nodes.control.get()))
            lilv_instance_connect_port (instance.get(), index, &controlValues[index]);

    for (auto* buffers : { &atomInputs, &atomOutputs })
        for (auto& buffer : *buffers)
            lilv_instance_connect_port (instance.get(), buffer.port, buffer.sequence());

    for (auto& [index, buffer] : cvBuffers)
        lilv_instance_connect_port (instance.get(), index, buffer.data());

    for (const auto index : unconnectedPorts)
        lilv_instance_connect_port (instance.get(), index, nullptr);
}

// Messages go to the plug-in's first atom input; the forge keeps the sequence open between run() calls.
void Lv2Host::Impl::startInputSequence()
{
    if (atomInputs.empty())
        return;

    auto& input = atomInputs.front();
    // The forge writes into the whole storage of the first input, discarding anything queued there
    // before.
    lv2_atom_forge_set_buffer (&forge, input.bytes(), input.totalBytes());
    // Unit 0 means event times are in audio frames.
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
}

void Lv2Host::Impl::checkWritten (bool written)
{
    if (written)
        return;

    // A message cut short would corrupt the sequence: drop everything queued for this block.
    startInputSequence();
    throw std::length_error ("Lv2Host: the plug-in's atom input is full for this block");
}

uint32_t Lv2Host::Impl::controlPortFor (const std::string& symbol) const
{
    // Only control inputs can be found; output symbols and unknown ones throw out_of_range.
    const auto found = controlInputs.find (symbol);

    if (found == controlInputs.end())
        throw std::out_of_range ("Lv2Host: no control input with the symbol " + symbol);

    return found->second;
}

//==============================================================================
Lv2Host::Lv2Host (const std::string& bundleFolder, const std::string& pluginUri, const Settings& settings)
    : impl (std::make_unique<Impl> (bundleFolder, pluginUri, settings))
{
}

Lv2Host::~Lv2Host() = default;

int Lv2Host::numAudioInputs() const { return (int) impl->audioInputs.size(); }
int Lv2Host::numAudioOutputs() const { return (int) impl->audioOutputs.size(); }

void Lv2Host::setControl (const std::string& symbol, float value)
{
    impl->controlValues[impl->controlPortFor (symbol)] = value;
}

float Lv2Host::getControl (const std::string& symbol) const
{
    return impl->controlValues[impl->controlPortFor (symbol)];
}

void Lv2Host::sendPatchSet (const std::string& propertyUri, float value)
{
    if (impl->atomInputs.empty())
        throw std::logic_error ("Lv2Host: the plug-in has no atom input");

    auto& forge = impl->forge;
    const auto property = impl->map (propertyUri.c_str());
    LV2_Atom_Forge_Frame object {};

    // The chain stops at the first write that fails for lack of room. Frame time 0 places the
    // event at the start of the next block.
    const auto written = lv2_atom_forge_frame_time (&forge, 0) != 0
                      && lv2_atom_forge_object (&forge, &object, 0, impl->patchSet) != 0
                      && lv2_atom_forge_key (&forge, impl->patchProperty) != 0
                      && lv2_atom_forge_urid (&forge, property) != 0
                      && lv2_atom_forge_key (&forge, impl->patchValue) != 0
                      && lv2_atom_forge_float (&forge, value) != 0;
    // Popped even after a failure, so the forge's stack again holds only the sequence frame.
    lv2_atom_forge_pop (&forge, &object);
    impl->checkWritten (written);
}

void Lv2Host::sendPosition (const TimePosition& position)
{
    if (impl->atomInputs.empty())
        throw std::logic_error ("Lv2Host: the plug-in has no atom input");

    auto& forge = impl->forge;
    const auto key = [this] (const char* uri) { return lv2_atom_forge_key (&impl->forge, impl->map (uri)) != 0; };
    LV2_Atom_Forge_Frame object {};

    // One time:Position object with eight keyed fields; it fails as a whole if any of them does
    // not fit.
    const auto written = lv2_atom_forge_frame_time (&forge, 0) != 0
                      && lv2_atom_forge_object (&forge, &object, 0, impl->map (LV2_TIME__Position)) != 0
                      && key (LV2_TIME__frame)          && lv2_atom_forge_long (&forge, position.frame) != 0
                      && key (LV2_TIME__speed)          && lv2_atom_forge_float (&forge, position.speed) != 0
                      && key (LV2_TIME__bar)            && lv2_atom_forge_long (&forge, position.bar) != 0
                      && key (LV2_TIME__barBeat)        && lv2_atom_forge_float (&forge, position.barBeat) != 0
                      && key (LV2_TIME__beat)           && lv2_atom_forge_double (&forge, position.beat) != 0
                      && key (LV2_TIME__beatUnit)       && lv2_atom_forge_int (&forge, position.beatUnit) != 0
                      && key (LV2_TIME__beatsPerBar)    && lv2_atom_forge_float (&forge, position.beatsPerBar) != 0
                      && key (LV2_TIME__beatsPerMinute) && lv2_atom_forge_float (&forge, position.beatsPerMinute) != 0;
    lv2_atom_forge_pop (&forge, &object);
    impl->checkWritten (written);
}

void Lv2Host::run (const float* const* inputs, float* const* outputs, int numSamples)
{
    // Blocks must lie within the bounds announced in the options: from 1 to maxBlockLength.
    if (numSamples < impl->minBlockLength || numSamples > impl->maxBlockLength)
        throw std::invalid_argument ("Lv2Host: block length outside the bounds given to the plug-in");

    auto* instance = impl->instance.get();

    // LV2 declares audio inputs as writable pointers; the plug-in only reads them.
    for (size_t channel = 0; channel < impl->audioInputs.size(); ++channel)
        lilv_instance_connect_port (instance, impl->audioInputs[channel], const_cast<float*> (inputs[channel]));

    for (size_t channel = 0; channel < impl->audioOutputs.size(); ++channel)
        lilv_instance_connect_port (instance, impl->audioOutputs[channel], outputs[channel]);

    for (auto& output : impl->atomOutputs)
        output.offerSpace (impl->chunkType);

    lilv_instance_run (instance, (uint32_t) numSamples);
    // Reopens an empty sequence, so events queued before this run are not sent again.
    impl->startInputSequence();
}

std::vector<Lv2Host::PatchSet> Lv2Host::receivedPatchSets() const
{
    std::vector<PatchSet> received;

    if (impl->atomOutputs.empty())
        return received;

    // Only the first atom output is read, and it reflects the most recent run.
    const auto* sequence = impl->atomOutputs.front().sequence();
    const auto& forge = impl->forge;

    // If the plug-in wrote no sequence, the atom still carries the Chunk type set before run, and
    // nothing is reported.
    if (sequence->atom.type != forge.Sequence)
        return received;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != forge.Object)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != impl->patchSet)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // The variadic key and value list ends with 0; a key that is absent leaves its pointer
        // null.
        lv2_atom_object_get (object, impl->patchProperty, &property, impl->patchValue, &value, 0);

        if (property == nullptr || property->type != forge.URID || value == nullptr)
            continue;

        // Only numeric values are reported; a plug-in's other properties (paths, text) are skipped.
        if (const auto number = numberIn (*value, forge))
        {
            const auto* uri = impl->urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            // A URID this table never issued is reported with an empty URI.
            received.push_back ({ uri != nullptr ? uri : "", *number });
        }
    }

    return received;
}

namespace
{
    // Used as the subject of the state in the Turtle text.
    const char* const stateUri = "urn:lv2host:state";
}

std::string Lv2Host::saveState()
{
    // lilv asks for each port by symbol. Only control inputs are reported, as 4-byte floats
    // pointing into controlValues; any other port gets size 0, type 0 and nullptr.
    const auto portValue = [] (const char* symbol, void* host, uint32_t* size, uint32_t* type) -> const void*
    {
        auto& self = *static_cast<Impl*> (host);
        const auto found = self.controlInputs.find (symbol);

        if (found == self.controlInputs.end())
        {
            *size = 0;
            *type = 0;
            return nullptr;
        }

        *size = sizeof (float);
        *type = self.forge.Float;
        return &self.controlValues[found->second];
    };

    // No directories are given, so the state must not need files; the flags ask for plain,
    // portable data.
    const State state (lilv_state_new_from_instance (impl->plugin, impl->instance.get(), &impl->urids.mapFeature,
                                                     nullptr, nullptr, nullptr, nullptr, portValue, impl.get(),
                                                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, impl->features.data()));
    if (state == nullptr)
        throw std::runtime_error ("Lv2Host: the plug-in's state could not be saved");

    // Serialises the state as Turtle text under stateUri.
    auto* text = lilv_state_to_string (impl->world.get(), &impl->urids.mapFeature, &impl->urids.unmapFeature,
                                       state.get(), stateUri, nullptr);
    if (text == nullptr)
        throw std::runtime_error ("Lv2Host: the plug-in's state could not be written as text");

    std::string result (text);
    // The text was allocated by lilv, so it is released with lilv_free after being copied.
    lilv_free (text);
    return result;
}

void Lv2Host::restoreState (const std::string& text)
{
    const State state (lilv_state_new_from_string (impl->world.get(), &impl->urids.mapFeature, text.c_str()));

    if (state == nullptr)
        throw std::runtime_error ("Lv2Host: the state text could not be read");

    impl->restore (*state);
}

std::vector<Lv2Host::Preset> Lv2Host::presets() const
{
    auto* world = impl->world.get();
    const Node presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    const Node label (lilv_new_uri (world, LILV_NS_RDFS "label"));
    // Lists the preset resources the loaded data links to this plug-in.
    auto* related = lilv_plugin_get_related (impl->plugin, presetClass.get());
    std::vector<Preset> found;

    LILV_FOREACH (nodes, i, related)
    {
        // A bundle may describe its presets in files of their own, read on demand.
        const auto* preset = lilv_nodes_get (related, i);
        lilv_world_load_resource (world, preset);
        const Node title (lilv_world_get (world, preset, label.get(), nullptr));
        // A preset with no rdfs:label gets an empty name.
        found.push_back ({ lilv_node_as_uri (preset), title != nullptr ? lilv_node_as_string (title.get()) : "" });
    }

    lilv_nodes_free (related);
    return found;
}

void Lv2Host::loadPreset (const std::string& presetUri)
{
    auto* world = impl->world.get();
    const Node preset (lilv_new_uri (world, presetUri.c_str()));
    lilv_world_load_resource (world, preset.get());
    // Yields null when the world holds no state for that URI, which is reported as a missing
    // preset.
    const State state (lilv_state_new_from_world (world, &impl->urids.mapFeature, preset.get()));

    if (state == nullptr)
        throw std::runtime_error ("Lv2Host: no preset " + presetUri);

    impl->restore (*state);
}

void Lv2Host::Impl::restore (const LilvState& state)
{
    const auto setPortValue = [] (const char* symbol, void* host, const void* value, uint32_t size, uint32_t type)
    {
        auto& self = *static_cast<Impl*> (host);
        const auto found = self.controlInputs.find (symbol);

        // Only 4-byte float values for known control inputs are applied; any other port value is
        // silently ignored.
        if (found != self.controlInputs.end() && type == self.forge.Float && size == sizeof (float))
            self.controlValues[found->second] = *static_cast<const float*> (value);
    };

    // The features are passed so the plug-in can map URIs while restoring its own properties.
    lilv_state_restore (&state, instance.get(), setPortValue, this, 0, features.data());
}

// Derives the musical position from a frame count. At 48000 Hz and 120 bpm, frame 72000 is 1.5 s,
// so beat = 3.0; with 4 beats per bar, bar = 0 and barBeat = 3. Frame -24000 gives beat -1, and
// floor then gives bar -1 and barBeat 3.
Lv2Host::TimePosition playingPosition (int64_t frame, double sampleRate, double beatsPerMinute, int beatsPerBar, int beatUnit)
{
    Lv2Host::TimePosition position;
    position.frame = frame;
    position.speed = 1.0f;
    position.beat = (double) frame / sampleRate * beatsPerMinute / 60.0;
    position.bar = (int64_t) std::floor (position.beat / beatsPerBar);
    position.barBeat = (float) (position.beat - (double) position.bar * beatsPerBar);
    position.beatUnit = beatUnit;
    position.beatsPerBar = (float) beatsPerBar;
    position.beatsPerMinute = (float) beatsPerMinute;
    return position;
}
