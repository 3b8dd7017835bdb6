# The factory presets in each plug-in format's own preset form, written by
# gyrex-host-presets each time a format's binary is linked:
# - LV2: presets.ttl in the bundle, listed in the bundle's manifest.ttl after
#   what JUCE's helper writes there (its step runs first);
# - VST3: one .vstpreset per preset in the "VST3 Presets" folder beside the
#   bundle, which scripts/install.sh copies to where VST3 hosts look.
# The presets are compiled into the plug-in, so a changed preset relinks both.
add_subdirectory(tools/hostpresets)

get_target_property(GYREX_ARTEFACTS_FOLDER Gyrex3VEvarUvovud LIBRARY_OUTPUT_DIRECTORY)
set(GYREX_VST3_PRESETS_FOLDER "${GYREX_ARTEFACTS_FOLDER}/VST3 Presets")

add_dependencies(Gyrex3VEvarUvovud_LV2 gyrex-host-presets)
add_custom_command(TARGET Gyrex3VEvarUvovud_LV2 POST_BUILD
    COMMAND gyrex-host-presets lv2 "$<TARGET_FILE_DIR:Gyrex3VEvarUvovud_LV2>"
    VERBATIM)

add_dependencies(Gyrex3VEvarUvovud_VST3 gyrex-host-presets)
add_custom_command(TARGET Gyrex3VEvarUvovud_VST3 POST_BUILD
    COMMAND gyrex-host-presets vst3 "$<TARGET_FILE:Gyrex3VEvarUvovud_VST3>" "${GYREX_VST3_PRESETS_FOLDER}"
    VERBATIM)
