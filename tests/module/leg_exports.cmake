# Exports every build leg writes from the same inputs: a round trip of the
# bundled sample (and of the real model, when present), the bone tools on it,
# an X import, and the sample and the real PMX model through PMX_Exporter. scripts/test.sh compares the three legs' folders byte for
# byte after its last leg.
#   -DPMDLAB=exe [-DEMULATOR=wine] -DDIR=folder -DMODEL_X=file [-DREAL=file -DREAL_ARG=path]
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

function(pmdlab)
  execute_process(COMMAND ${EMULATOR} ${PMDLAB} ${ARGN} WORKING_DIRECTORY "${DIR}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pmdlab ${ARGN}: exit ${rc}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endfunction()

pmdlab(sample sample.pmd)
pmdlab(roundtrip sample.pmd sample-roundtrip.pmd)
pmdlab(convert sample.pmd sample-converted.pmx)
file(WRITE "${DIR}/bones.txt" "load sample.pmd
layers 3
run PMD_Bn_Refine
run PMD_Bn_Init
select bone #0 #1 #2
run PMD_IK_Chain
export sample-bones.pmd
")
pmdlab(run bones.txt)
file(COPY_FILE "${MODEL_X}" "${DIR}/model.x")
file(WRITE "${DIR}/x.txt" "file model.x
answer ok
run PMD_X_Loader
move 1 2
rename 1 House
point 1 0 0 0
point 4 0 0 0
rename 4 --morph
layers 2
triple
export x-import.pmd
")
pmdlab(run x.txt)
if(REAL AND EXISTS "${REAL}")
  pmdlab(roundtrip "${REAL_ARG}" real-roundtrip.pmd)
endif()
# The real model's PMX twin lies beside it.
string(REGEX REPLACE "\\.pmd$" ".pmx" real_pmx "${REAL}")
string(REGEX REPLACE "\\.pmd$" ".pmx" real_pmx_arg "${REAL_ARG}")
if(REAL AND EXISTS "${real_pmx}")
  pmdlab(roundtrip "${real_pmx_arg}" real-roundtrip.pmx)
endif()
# Only the exports are compared; the inputs and scripts go.
file(REMOVE "${DIR}/sample.pmd" "${DIR}/bones.txt" "${DIR}/model.x" "${DIR}/x.txt")
file(GLOB written "${DIR}/*")
list(LENGTH written count)
message("leg exports: ${count} files in ${DIR}")
