#!/usr/bin/env bash
# The main job: build the workbench and run it on the bundled sample model.
# Every step prints what it did and what a Modeler user would have seen; the
# files it writes stay in out/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${PMD_JOBS:-$(nproc)}
PMD_NATIVE_ONLY=1 PMD_FOR_DEMO=1 scripts/setup.sh
echo "Building pmdlab and the module..."
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$jobs" --target pmdlab Morv_PMD_Helper >/dev/null
pmdlab=$PWD/build/native/bin/pmdlab
out=out/demo
rm -rf "$out"
mkdir -p "$out"
cd "$out"

summary=()
step() { printf '\n==== %s\n' "$*"; }
note() { summary+=("$*"); }

step "1. Write the bundled sample model (sample.pmd and its texture)"
"$pmdlab" sample sample.pmd
"$pmdlab" info sample.pmd
note "sample:    wrote sample.pmd ($(wc -c <sample.pmd) bytes) and sample_face.bmp"

step "2. Open it in the simulated Modeler with the PMD loader"
"$pmdlab" import sample.pmd | tee import.txt
# Entries of one section of the report: numbered lines, or names.
count() { awk -v from="$1" -v to="$2" -v entry="$3" '$0 ~ "^"to {on=0} on && $0 ~ entry {n++} $0 ~ "^"from {on=1} END {print n+0}' import.txt; }
numbered='^  layer [0-9]+ '
named='^  [^ ]'
note "import:    $(count layers: surfaces: "$numbered") layers, $(count surfaces: 'vertex maps:' "$named") surfaces, $(count 'vertex maps:' skelegons: "$named") vertex maps, $(count skelegons: message "$numbered") skelegons"

step "3. Edit the skeleton with bone tools (pmdlab run)"
cat >edit.txt <<'END'
# The bones live in layer 3.
load sample.pmd
layers 3
# What the user sees for the left arm.
select bone 左腕
answer ok
run PMD_Bn_Info
panels
# Loosen the arm's IK: more iterations, a smaller step limit.
select none
select bone 左腕ＩＫ
answer ok "IK Param1=40" "IK Param2=0.25"
run PMD_IK_Param
print bone 左腕ＩＫ
# Select what the IK bone moves (a command's edit leaves no selection behind).
select bone 左腕ＩＫ
run PMD_Bn_SelIK
print object
# Remove the head tip and close the gap in the numbering.
select none
delete bone 頭先
run PMD_Bn_Refine
print bone 左腕ＩＫ
export edited.pmd
messages
END
echo "-- script edit.txt:"
sed 's/^/   | /' edit.txt
echo "-- output:"
"$pmdlab" run edit.txt
note "run:       PMD_Bn_Info, PMD_IK_Param, PMD_Bn_SelIK, PMD_Bn_Refine and PMD_Exporter ran; edited.pmd written"

step "4. Compare the edited export with the original (pmdlab diff)"
status=0
"$pmdlab" diff --limit 20 sample.pmd edited.pmd || status=$?
[ "$status" -le 1 ] || exit "$status"
"$pmdlab" check edited.pmd
note "diff:      edited.pmd differs from sample.pmd where the script changed it (status $status); check found no problems"

step "5. Round trip without edits: import, export, compare"
"$pmdlab" roundtrip sample.pmd roundtrip.pmd
"$pmdlab" diff sample.pmd roundtrip.pmd
note "roundtrip: roundtrip.pmd equals sample.pmd apart from the export's normalisations"

step "6. By way of a LightWave object file: PMD to LWO2 and back"
"$pmdlab" convert sample.pmd sample.lwo
"$pmdlab" convert sample.lwo from-lwo.pmd
"$pmdlab" diff sample.pmd from-lwo.pmd
note "lwo:       sample.lwo ($(wc -c <sample.lwo) bytes) converts back to a model equal to sample.pmd"

step "7. A picture of the edited model, front and side (pmdlab render)"
"$pmdlab" render edited.pmd edited.png
note "render:    edited.png shows the edited model from the front and the side"

step "Summary"
printf '  %s\n' "${summary[@]}"
printf '  files:     %s\n' "$PWD"
