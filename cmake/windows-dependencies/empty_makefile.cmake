# A Makefile.in whose every target does nothing, where the source package has none (GMP's
# manual, which Debian's source leaves out).
set(size 0)
if(EXISTS ${FILE})
    file(SIZE ${FILE} size)
endif()
if(size EQUAL 0)
    file(WRITE ${FILE} ".DEFAULT:\n\t@:\n")
endif()
