# coral_debian_jdk(OUT PROCESSOR): the folder of Debian's OpenJDK 17 for a
# processor as CMake names it (CMAKE_SYSTEM_PROCESSOR, or
# CMAKE_HOST_SYSTEM_PROCESSOR for the build machine's own), or empty when
# that JDK is not installed. Multiarch installs them side by side as
# /usr/lib/jvm/java-17-openjdk-<Debian architecture>.
function(coral_debian_jdk out processor)
  string(TOLOWER "${processor}" p)
  if(p MATCHES "^(x86_64|amd64)$")
    set(arch amd64)
  elseif(p MATCHES "^(aarch64|arm64)$")
    set(arch arm64)
  elseif(p MATCHES "^(i[3-6]86|x86)$")
    set(arch i386)
  elseif(p MATCHES "^arm")
    set(arch armhf)
  else()
    set(arch ${p})
  endif()
  set(dir /usr/lib/jvm/java-17-openjdk-${arch})
  if(IS_DIRECTORY ${dir})
    set(${out} ${dir} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
