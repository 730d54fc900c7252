# The layering fails a build: writes a small source tree, builds it as the project in
# tests/tools/layering (the program's own cmake/layers.cmake), and expects
#   - the tree as it should be to build;
#   - an include from a lower layer of a higher one (by its path from the source root,
#     relative to the file, or in angle brackets), or of a layer beside it, to fail the
#     build, naming the file, the line and the include;
#   - a file in a folder that is no layer's to fail it;
#   - a lower layer that uses a function of a higher one without including anything
#     (it declares the function itself) to fail the link.
#   cmake -DMB_SOURCE_DIR=<checkout> -DMB_WORK=<scratch folder> -DMB_GENERATOR=<generator>
#         -DMB_CXX=<compiler> -P check_layering.cmake
set(src ${MB_WORK}/src)
set(build ${MB_WORK}/build)

function(write_tree)
  file(REMOVE_RECURSE ${src})
  file(WRITE ${src}/base/base.h "#pragma once\nint baseValue();\n")
  file(WRITE ${src}/base/base.cpp "#include \"base/base.h\"\n\nint baseValue() { return 1; }\n")
  file(WRITE ${src}/side/side.h "#pragma once\nint sideValue();\n")
  file(WRITE ${src}/side/side.cpp "#include \"side/side.h\"\n\nint sideValue() { return 2; }\n")
  file(WRITE ${src}/top/top.h "#pragma once\n#include \"base/base.h\"\nint topValue();\n")
  file(WRITE ${src}/top/top.cpp "#include \"top/top.h\"\n#include <vector>\n\nint topValue() { return baseValue() + 1; }\n")
endfunction()

# Configures (once) and builds; the output and whether the build passed.
function(build_tree out_text out_ok)
  if(NOT EXISTS ${build}/CMakeCache.txt)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S ${MB_SOURCE_DIR}/tests/tools/layering -B ${build} -G ${MB_GENERATOR}
              -DCMAKE_CXX_COMPILER=${MB_CXX} -DFIXTURE_SOURCE=${src} -DMB_SOURCE_DIR=${MB_SOURCE_DIR}
              -DMB_CHECK_LAYER_LINKS=ON
      OUTPUT_VARIABLE text ERROR_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the fixture project does not configure:\n${text}")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
                  OUTPUT_VARIABLE text ERROR_VARIABLE text RESULT_VARIABLE rc)
  set(${out_text} "${text}" PARENT_SCOPE)
  if(rc EQUAL 0)
    set(${out_ok} TRUE PARENT_SCOPE)
  else()
    set(${out_ok} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(expect_pass what)
  build_tree(text ok)
  if(NOT ok)
    message(FATAL_ERROR "${what}: the build failed:\n${text}")
  endif()
  message(STATUS "${what}: builds")
endfunction()

function(expect_failure what pattern)
  build_tree(text ok)
  if(ok)
    message(FATAL_ERROR "${what}: the build passed, it must fail:\n${text}")
  endif()
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: the build failed, but not saying \"${pattern}\":\n${text}")
  endif()
  message(STATUS "${what}: fails as it must")
endfunction()

file(REMOVE_RECURSE ${MB_WORK})
write_tree()
expect_pass("the tree as it should be")

file(WRITE ${src}/base/upward.cpp "#include \"base/base.h\"\n\n#include \"top/top.h\"\n\nint upward() { return topValue(); }\n")
expect_failure("an upward include" "base/upward.cpp:3: base includes top/top.h of top")

write_tree()
file(WRITE ${src}/base/relative.h "#pragma once\n#  include \"../top/top.h\"\n")
expect_failure("an upward include relative to the file" "base/relative.h:2: base includes ../top/top.h of top")

write_tree()
file(WRITE ${src}/base/angle.h "#pragma once\n#include <top/top.h>\n")
expect_failure("an upward include in angle brackets" "base/angle.h:2: base includes top/top.h of top")

write_tree()
file(WRITE ${src}/top/aside.cpp "#include \"side/side.h\"\n\nint aside() { return sideValue(); }\n")
expect_failure("an include of a layer beside, not below" "top/aside.cpp:1: top includes side/side.h of side")

write_tree()
file(WRITE ${src}/loose/loose.cpp "int loose() { return 0; }\n")
expect_failure("a folder that is no layer's" "loose/loose.cpp: lies in no layer's folder")

write_tree()
file(WRITE ${src}/base/hidden.cpp "int topValue();\n\nint hidden() { return topValue(); }\n")
expect_failure("a symbol from above without an include" "undefined reference to `topValue")

write_tree()
expect_pass("the tree as it should be, again")
