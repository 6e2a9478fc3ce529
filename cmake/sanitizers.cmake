# KQ_SANITIZE applies to every target of the build, module and tests alike.
if(KQ_SANITIZE)
  set(kq_sanitize_flags -fsanitize=${KQ_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
  add_compile_options(${kq_sanitize_flags})
  add_link_options(-fsanitize=${KQ_SANITIZE})
endif()
