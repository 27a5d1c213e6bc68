# Read by cpack before it builds the package. The package's Depends are
# found by dpkg-shlibdeps, which CPack needs file for; without them CPack
# builds a package that depends on none of the libraries its programs
# link, and says nothing: that is refused here.
foreach(tool dpkg-shlibdeps file)
  find_program(QUILLON_HAS_${tool} ${tool})
  if(NOT QUILLON_HAS_${tool})
    message(FATAL_ERROR "make package needs ${tool} (Debian: apt-get install "
                        "dpkg-dev file), which finds what the package depends on")
  endif()
endforeach()
