# AXTUNE_SANITIZE: build everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report aborts the process so a test fails loudly.
option(AXTUNE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(AXTUNE_TSAN "Build with ThreadSanitizer" OFF)
if(AXTUNE_SANITIZE AND AXTUNE_TSAN)
  message(FATAL_ERROR "AXTUNE_SANITIZE and AXTUNE_TSAN cannot be combined")
endif()
if(AXTUNE_SANITIZE)
  # GCC leaves float-to-int overflow out of "undefined"; it is checked too.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(AXTUNE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# AXTUNE_FUZZ: libFuzzer targets (axtune_add_fuzz). Clang only. Every object
# is built with coverage and ASan/UBSan so the fuzzer sees into the libraries
# it drives; only the fuzz targets link libFuzzer's own main.
option(AXTUNE_FUZZ "Build the libFuzzer fuzz targets (clang only)" OFF)
if(AXTUNE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "AXTUNE_FUZZ needs clang (libFuzzer); configure with "
                        "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ in a fresh build folder")
  endif()
  if(AXTUNE_TSAN)
    message(FATAL_ERROR "AXTUNE_FUZZ and AXTUNE_TSAN cannot be combined")
  endif()
  if(NOT AXTUNE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
