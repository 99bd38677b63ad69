# cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake: installs the build under PREFIX and checks what
# desktops, the icon theme and man look for there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE failed
                OUTPUT_QUIET)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()

foreach(path bin/quillaphonetix bin/quillaphonetix-cli share/applications/quillaphonetix.desktop
             share/icons/hicolor/scalable/apps/quillaphonetix.svg share/man/man1/quillaphonetix-cli.1
             share/man/man1/quillaphonetix.1 share/quillaphonetix/b.htm
             share/bash-completion/completions/quillaphonetix-cli share/zsh/vendor-completions/_quillaphonetix-cli
             share/fish/vendor_completions.d/quillaphonetix-cli.fish share/doc/quillaphonetix-cli/copyright
             share/doc/quillaphonetix-cli/changelog.gz share/doc/quillaphonetix/copyright
             share/doc/quillaphonetix/changelog.gz)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "missing after the install: ${path}")
    endif()
endforeach()
# The entry starts the installed window by its name and names the installed icon.
file(STRINGS ${PREFIX}/share/applications/quillaphonetix.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=quillaphonetix %F" "Icon=quillaphonetix")
    list(FIND entry "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks \"${line}\"")
    endif()
endforeach()
# Its file types name every format the program reads.
file(READ ${PREFIX}/share/applications/quillaphonetix.desktop text)
string(REPLACE "MimeType=" "MimeType=;" text "${text}")
foreach(type audio/x-wav audio/mpeg audio/x-vorbis+ogg audio/flac audio/x-opus+ogg audio/mp4 audio/x-aiff
             audio/x-wavpack audio/x-ape audio/x-ms-wma)
    string(FIND "${text}" ";${type};" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the desktop entry's MimeType lacks ${type}")
    endif()
endforeach()

# The manual page names its program and every option the program's help lists.
file(READ ${PREFIX}/share/man/man1/quillaphonetix-cli.1 page)
string(REPLACE "\\-" "-" page "${page}")
execute_process(COMMAND ${PREFIX}/bin/quillaphonetix-cli --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed OR NOT help MATCHES "--format")
    message(FATAL_ERROR "the installed command line does not run: ${failed}")
endif()
string(REGEX MATCHALL "--[a-z0-9-]+" options "${help}")
list(REMOVE_DUPLICATES options)
foreach(option ${options})
    string(FIND "${page}" "${option}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the manual page lacks ${option}")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
