#!/bin/sh
# The include rules that keep the dependencies of src/ pointing one way, checked by grepping the
# tree: prints every line that breaks one and fails. With --self-test it first makes a small
# tree that breaks each rule once and checks that exactly those lines are found.
#
#   layering_check.sh SOURCE_DIR
#   layering_check.sh --self-test SCRATCH_DIR
set -u

# The tree's own top folders: an include names one of them or a system header (<sys/stat.h>).
tree_folders() {
    for dir in "$1"/src/*/; do
        [ -d "$dir" ] && basename "$dir"
    done
}

# The includes of the tree's own headers in the files below the folders given, one a line:
# "path:line:header".
includes() {
    grep -rnHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][a-z_]+/' \
        --include='*.h' --include='*.cpp' "$@" 2>/dev/null |
        sed -E 's/^([^:]*:[0-9]+):[^"<]*["<]([^">]*)[">].*/\1:\2/' |
        awk -F: -v folders=" $folders " '{ split($3, path, "/") }
            index(folders, " " path[1] " ")'
}

# The files of folder (or the file) include only the tree's headers of the folders listed after
# it.
only_includes() {
    folder=$1 rule=$2
    shift 2
    [ -e "$folder" ] || return 0
    includes "$folder" | awk -F: -v allowed=" $* " -v rule="$rule" '{ split($3, path, "/") }
        !index(allowed, " " path[1] " ") { printf "%s:%s: includes %s: %s\n", $1, $2, $3, rule }'
}

# The files below the folders given include no header whose path matches the pattern.
never_includes() {
    pattern=$1 rule=$2
    shift 2
    for folder in "$@"; do
        [ -d "$folder" ] || continue
        includes "$folder" |
            awk -F: -v pattern="$pattern" -v rule="$rule" \
                '$3 ~ pattern { printf "%s:%s: includes %s: %s\n", $1, $2, $3, rule }'
    done
}

# No line of the files below the folders given matches the pattern.
never_names() {
    pattern=$1 rule=$2
    shift 2
    for folder in "$@"; do
        [ -d "$folder" ] || continue
        grep -rnE "$pattern" --include='*.h' --include='*.cpp' "$folder" |
            sed -E 's/^([^:]*:[0-9]+):.*/\1/' |
            while IFS= read -r hit; do
                printf '%s: names a wire: %s\n' "$hit" "$rule"
            done
    done
}

# No file below src/ but the one given includes the system header given ("gpiod.h").
only_file_includes() {
    header=$1 file=$2 rule=$3
    [ -d src ] || return 0
    grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<$header>" --include='*.h' --include='*.cpp' src |
        sed -E 's/^([^:]*:[0-9]+):.*/\1/' |
        while IFS= read -r hit; do
            case "$hit" in
            "$file":*) ;;
            *) printf '%s: includes <%s>: %s\n' "$hit" "$header" "$rule" ;;
            esac
        done
}

# Every line of the tree below root that breaks a rule.
breaks() (
    cd "$1" || exit 2
    folders=$(tree_folders . | tr "\n" " ")
    only_includes src/image "the image formats stand on base/ alone" image base
    only_includes src/adapter "the adapter definitions are data on the standard library" adapter
    # The platform is the bottom layer, but for the simulated board, which is wired by the
    # adapter definitions that stand below it, and its backend, which reads them.
    for dir in src/platform/*/ src/platform/*.h src/platform/*.cpp; do
        [ -e "$dir" ] || continue
        case "$dir" in
        src/platform/sim/ | src/platform/sim_backend/)
            only_includes "${dir%/}" "the simulated board stands on the adapter definitions alone" platform adapter ;;
        *)
            only_includes "${dir%/}" "the platform is the bottom layer" platform ;;
        esac
    done
    never_includes '^command/' "the wire takes values; command/ parses the keys" src/isp
    # A GPIO chip is reached through the transport's interface; the few calls under it are the
    # transport's own, and those of the library sit in one file that another can stand beside.
    above_platform=""
    for folder in $folders; do
        [ "$folder" = platform ] || above_platform="$above_platform src/$folder"
    done
    # shellcheck disable=SC2086
    never_includes '^platform/gpio/(gpiod_calls|gpio_chips)[.]h$' \
        "the tool reaches a GPIO chip through gpio_lines.h alone" $above_platform
    only_file_includes 'gpiod[.]h' src/platform/gpio/gpiod_v1.cpp \
        "libgpiod's calls stay in gpiod_v1.cpp, behind gpiod_calls.h"
    below_run=""
    for folder in $folders; do
        [ "$folder" = run ] || below_run="$below_run src/$folder"
    done
    # shellcheck disable=SC2086
    never_includes '^run/' "only main.cpp stands above the run" $below_run
    never_includes '^isp/(fast_[a-z_]*|faithful_wire)[.]h$' \
        "the passes and the run reach the wire through wire.h alone" src/memops src/run
    never_names '(^|[^a-z_])(fast|faithful)_[a-z_]+[[:space:]]*[(]|chosen_wire|wire_kind|[Ff]ast wire|[Ff]aithful wire' \
        "the passes and the run never ask which wire runs" src/memops src/run
)

self_test() {
    scratch=$1
    rm -rf "$scratch"
    for folder in adapter base command help image isp lines memops platform/gpio platform/posix platform/sim run; do
        mkdir -p "$scratch/src/$folder"
    done
    put() { printf '%s\n' "$2" >"$scratch/src/$1"; }
    put image/bad.cpp '#include "image/image_format.h"
#include "isp/instructions.h"'
    put image/good.cpp '#include <sys/stat.h>
#include "base/text_chars.h"'
    put isp/bad.cpp '#include "command/keys.h"'
    put platform/sim/bad.cpp '#  include "help/usage.h"'
    put platform/sim/good.cpp '#include "adapter/adapter.h"
#include "platform/sim/board.h"'
    put platform/posix/good.cpp '#include <sys/stat.h>
#include "platform/platform.h"'
    put platform/posix/bad.cpp '#include "adapter/adapter.h"'
    put platform/bad.h '#include "base/text_chars.h"'
    put adapter/bad.cpp '#include "adapter/adapter.h"
#include "base/text_chars.h"'
    put lines/bad.h '#include <run/run_sequence.h>'
    put lines/gpio_bad.cpp '#include "platform/gpio/gpio_lines.h"
#include "platform/gpio/gpiod_calls.h"'
    put platform/gpio/gpiod_v1.cpp '#include <gpiod.h>
#include "platform/gpio/gpiod_calls.h"'
    put platform/gpio/bad.cpp '#include <sys/stat.h>
#  include <gpiod.h>'
    put main.cpp '#include "run/run_sequence.h"'
    put memops/bad.cpp '#include "isp/wire.h"
#include "isp/fast_wire.h"'
    put run/bad.cpp '#include "run/stages.h"
    if (chosen_wire == wire_kind::fast)
        fast_release();'
    put run/good.cpp '    choose_wire(timing.fast, timing.fast_khz, timing.clk_num, timing.wr_num);'
    expected='src/adapter/bad.cpp:2
src/image/bad.cpp:2
src/isp/bad.cpp:1
src/lines/bad.h:1
src/lines/gpio_bad.cpp:2
src/memops/bad.cpp:2
src/platform/bad.h:1
src/platform/gpio/bad.cpp:2
src/platform/posix/bad.cpp:1
src/platform/sim/bad.cpp:1
src/run/bad.cpp:2
src/run/bad.cpp:3'
    found=$(breaks "$scratch" | sed -E 's/^([^:]*:[0-9]+):.*/\1/' | sort)
    if [ "$found" != "$expected" ]; then
        echo "the check finds these lines of its test tree:"
        breaks "$scratch"
        echo "where it should find exactly these:"
        echo "$expected"
        exit 1
    fi
    rm -rf "$scratch"
}

if [ "${1:-}" = --self-test ]; then
    self_test "$2"
    echo "the check finds each break of its test tree, and nothing else"
    exit 0
fi
if [ ! -d "${1:-}/src" ]; then
    echo "usage: layering_check.sh SOURCE_DIR (a tree with src/) | --self-test SCRATCH_DIR" >&2
    exit 2
fi
found=$(breaks "$1")
if [ -n "$found" ]; then
    echo "$found"
    exit 1
fi
echo "every include of src/ keeps the layering"
