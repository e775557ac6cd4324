# Sourced by the shell tests: fail notes a failure and the test goes on;
# finish ends it, with exit code 1 after any failure, else with its message.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  ((failures == 0)) || exit 1
  echo "$*"
}
