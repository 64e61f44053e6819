# The Debian package: `cpack -G DEB` in the build folder (or the target `package`) makes
# kalvestrin_VERSION_ARCH.deb of the install rules' component "kalvestrin": both programs, the
# desktop entry, the AppStream metadata, the icons, the manual pages, the copyright and the
# changelog. dpkg-shlibdeps finds the libraries it depends on.

# Install rules that name no component belong to the program.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME kalvestrin)
# Directories as Debian wants them, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(KALVESTRIN_MAINTAINER "kalvestrin maintainers <maintainers@kalvestrin.example>" CACHE STRING
    "Maintainer of the Debian package: a name and an e-mail address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvestrin)
set(CPACK_PACKAGE_CONTACT "${KALVESTRIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live stereo spectrum of the sound the computer plays")
# Lines of fewer than 80 columns, as Debian shows them indented by one.
set(CPACK_PACKAGE_DESCRIPTION
    "kalvestrin shows, live, a stereo spectrum of the sound that the computer is
playing: it records the sound server's monitor of the default output
(PulseAudio or PipeWire; ALSA where no server runs) and draws 20 bands from
21 Hz to 15.4 kHz, the left channel from the left edge, the right channel
mirrored from the right edge. kalvestrin-render draws the same bars for a
moment of a sound file as a PNG picture.")
# Only the program's own files, not whatever else a build installs.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};kalvestrin;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dialogs' font, Arial, is drawn with a face of the same metrics.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
