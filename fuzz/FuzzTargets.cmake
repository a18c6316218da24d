# The fuzz targets and what each links, shared by the fuzz build (fuzz/CMakeLists.txt, with
# libFuzzer) and the test build (tests/CMakeLists.txt, where the seed driver runs each target's
# corpus once as a test). Each target is one source file, fuzz/<name>.cpp, with its corpus in
# fuzz/corpus/<name>/.
set(PELLUMAR_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

set(PELLUMAR_FUZZ_TARGETS
    ArgumentLineFuzz
    CliCommandLineFuzz
    M3uPlaylistFuzz
    MatchPatternFuzz
    PlayerLineFuzz
    PlsPlaylistFuzz
    PresetsFileFuzz
    ProbeFuzz
    ValueParsersFuzz
    WindowCommandLineFuzz)

set(PELLUMAR_FUZZ_LIBS_ArgumentLineFuzz pellumar_core kestrum_internal)
set(PELLUMAR_FUZZ_LIBS_CliCommandLineFuzz pellumar_cli_lib)
set(PELLUMAR_FUZZ_LIBS_M3uPlaylistFuzz pellumar_core)
set(PELLUMAR_FUZZ_LIBS_MatchPatternFuzz pellumar_core)
set(PELLUMAR_FUZZ_LIBS_PlayerLineFuzz pellumar_core vantrel_internal)
set(PELLUMAR_FUZZ_LIBS_PlsPlaylistFuzz pellumar_core)
set(PELLUMAR_FUZZ_LIBS_PresetsFileFuzz pellumar_core)
set(PELLUMAR_FUZZ_LIBS_ProbeFuzz pellumar_core)
set(PELLUMAR_FUZZ_LIBS_ValueParsersFuzz pellumar_cli_lib vantrel_internal kestrum_api)
set(PELLUMAR_FUZZ_LIBS_WindowCommandLineFuzz pellumar_core)

# The helpers every target shares: fields cut from the input, a private folder, the checks.
function(pellumar_fuzz_support)
    if(NOT TARGET pellumar_fuzz_support)
        add_library(pellumar_fuzz_support STATIC ${PELLUMAR_FUZZ_DIR}/FuzzFields.cpp
            ${PELLUMAR_FUZZ_DIR}/FuzzFolder.cpp)
        target_include_directories(pellumar_fuzz_support PUBLIC ${PELLUMAR_FUZZ_DIR})
    endif()
endfunction()

# pellumar_fuzz_executable(<executable> <target>): the target's source with what it links; the
# probe target gets the engine and the folder to load it from.
function(pellumar_fuzz_executable executable target)
    pellumar_fuzz_support()
    add_executable(${executable} ${PELLUMAR_FUZZ_DIR}/${target}.cpp)
    target_link_libraries(${executable} PRIVATE pellumar_fuzz_support
        ${PELLUMAR_FUZZ_LIBS_${target}})
    if(target STREQUAL "ProbeFuzz")
        add_dependencies(${executable} Kestrum1)
        target_compile_definitions(${executable} PRIVATE
            KESTRUM_PROGRAM_DIR="$<TARGET_FILE_DIR:Kestrum1>")
    endif()
endfunction()
