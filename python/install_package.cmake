# install_package.cmake -- run by cmake --install: copies the built package
# (CADSCRIBE_PACKAGE_DIR: its Python files, stub and extension) into the
# directory of the install prefix that CADSCRIBE_PYTHON3 searches for
# packages, or into CADSCRIBE_PYTHON_INSTALL_DIR when that is set.
if(CADSCRIBE_PYTHON_INSTALL_DIR)
  if(IS_ABSOLUTE "${CADSCRIBE_PYTHON_INSTALL_DIR}")
    set(site_dir "${CADSCRIBE_PYTHON_INSTALL_DIR}")
  else()
    set(site_dir "${CMAKE_INSTALL_PREFIX}/${CADSCRIBE_PYTHON_INSTALL_DIR}")
  endif()
else()
  # the first package directory of the interpreter's path (or its user
  # site) that lies in PREFIX/lib*, else PREFIX/lib/python3.X/site-packages
  set(choose [=[
import os, site, sys
prefix = os.path.abspath(sys.argv[1])
for d in sys.path + [site.getusersitepackages()]:
    rel = os.path.relpath(os.path.abspath(d), prefix) if d else ".."
    if rel.startswith("lib") and d.endswith("-packages"):
        print(os.path.abspath(d))
        break
else:
    print(os.path.join(prefix, "lib", "python%d.%d" % sys.version_info[:2], "site-packages"))
]=])
  execute_process(COMMAND "${CADSCRIBE_PYTHON3}" -c "${choose}" "${CMAKE_INSTALL_PREFIX}"
                  OUTPUT_VARIABLE site_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot ask ${CADSCRIBE_PYTHON3} where its packages are")
  endif()
endif()
file(INSTALL "${CADSCRIBE_PACKAGE_DIR}" DESTINATION "${site_dir}"
     FILES_MATCHING PATTERN "*.py" PATTERN "*.pyi" PATTERN "py.typed" PATTERN "_core*.so"
     PATTERN "__pycache__" EXCLUDE)
