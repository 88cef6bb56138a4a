# Bundles web/ with esbuild into OUT_DIR, for the embedded content. Run as
#   cmake -DSOURCE_DIR=<repo> -DOUT_DIR=<dir> -DSTAMP=<file> -DNODE=<node> -P BuildWeb.cmake
# and fails with a message that says what to do when the bundler can't run.
if(NOT EXISTS "${SOURCE_DIR}/web/build.mjs")
  message(FATAL_ERROR "web/build.mjs is missing: the screens can't be bundled, so the "
                      "executable can't embed them.")
endif()
if(NOT NODE)
  message(FATAL_ERROR "Node.js was not found: run scripts/setup.sh, then build again.")
endif()
if(NOT EXISTS "${SOURCE_DIR}/web/node_modules")
  message(FATAL_ERROR "web/node_modules is missing: run scripts/setup.sh (it installs the npm "
                      "packages of web/), then build again.")
endif()
# A file left from an earlier bundle must not be embedded.
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${NODE}" "${SOURCE_DIR}/web/build.mjs" --outdir "${OUT_DIR}"
                WORKING_DIRECTORY "${SOURCE_DIR}/web" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "node web/build.mjs failed (${result}).")
endif()
if(NOT EXISTS "${OUT_DIR}/index.html")
  message(FATAL_ERROR "node web/build.mjs wrote no index.html in ${OUT_DIR}.")
endif()
file(TOUCH "${STAMP}")
