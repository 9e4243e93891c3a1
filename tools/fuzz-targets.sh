# Sourced by the fuzzing scripts: what they share. The targets are the
# test/fuzz/<name>_fuzz.cpp files, as test/fuzz/CMakeLists.txt finds them;
# data folders go on tmpfs where there is one (fsync is then nearly free).
kept=test/fuzz
targets=()
for source in "$kept"/*_fuzz.cpp; do
  name=${source##*/}
  targets+=("${name%_fuzz.cpp}")
done
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
