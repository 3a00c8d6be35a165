# The layers' direction: nothing under Platform/, ReUse/ or mp3engine/ (their
# tests too) includes the application (Vidmeld/). Run as a script
# (cmake -DROOT=<source folder> -P LayerCheck.cmake) by every build: a file
# that includes upwards fails the build and is named.
set(found "")
foreach(layer Platform ReUse mp3engine)
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.c ${ROOT}/${layer}/*.cpp
       ${ROOT}/${layer}/*.cc ${ROOT}/${layer}/*.inl)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([./]*/)?Vidmeld/")
    if(lines)
      file(RELATIVE_PATH name ${ROOT} ${file})
      string(APPEND found "\n  ${name}: ${lines}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Platform/, ReUse/ and mp3engine/ do not include the application (Vidmeld/):${found}")
endif()
