#!/bin/sh
# Runs a test's program with standard input /dev/null (cmake/unattended_tests.cmake).
exec "$@" </dev/null
