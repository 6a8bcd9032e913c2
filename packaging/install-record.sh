#!/bin/sh
# The record an install keeps with itself (PREFIX/share/ormivale/install-record), and the
# uninstall that reads it. An uninstall removes a file only where the install wrote it and only
# while it is still the file written, a folder only when the install made it and it is empty,
# and a generated cache only when the install made it and nothing is left that needs it.
#
# The record is read and written a line at a time, never through CMake's lists, which split a
# path at ";": a path may hold any byte but a line break (the install refuses those).
#   Ormivale install record 1
#   destdir=DESTDIR, absolute or empty (a staged install)
#   prefix=PREFIX
#   share=the data folder, as installed
#   file=SIZE SHA-256 PATH     a file the install put in place
#   folder=PATH                a folder that was not there before the install
#   cache=PATH                 a generated file that was not there before the install
# Paths are as installed, without DESTDIR.
#
# Usage (the install runs the first three from packaging/install.cmake, the Makefile the last):
#   install-record.sh absent          folders (and caches) the install is about to make, a line each
#   install-record.sh refresh-caches  brings the desktop's caches in the data folder up to date
#   install-record.sh record          writes the record of the install that just ended
#     (these take ORMIVALE_PREFIX, ORMIVALE_DATADIR, ORMIVALE_FOLDERS, ORMIVALE_ABSENT and
#     ORMIVALE_INSTALLED from the environment, beside DESTDIR)
#   install-record.sh uninstall BUILD-RECORD [PREFIX]
#     removes the install recorded in PREFIX, or, without one, the last install from the build
#     (whose copy of the record is BUILD-RECORD); DESTDIR names a staged install's folder.
set -u

heading='Ormivale install record 1'

fail() {
    printf '%s\n' "$*" >&2
    exit 1
}

# A path without its trailing slashes ("/" becomes "", which joins as the root).
trimmed() {
    trimmed_path=$1
    while :; do
        case $trimmed_path in
            */) trimmed_path=${trimmed_path%/} ;;
            *) break ;;
        esac
    done
    printf '%s' "$trimmed_path"
}

# DESTDIR as the install took it: relative to the folder the install runs in.
staging_folder() {
    staging=${DESTDIR:-}
    case $staging in
        '' | /*) ;;
        *) staging=$PWD/$staging ;;
    esac
    trimmed "$staging"
}

# A folder of the install (relative to the prefix unless absolute), as installed.
in_prefix() {
    case $1 in
        /*) trimmed "$1" ;;
        *) trimmed "$prefix/$1" ;;
    esac
}

refresh_type_caches() {
    if command -v update-mime-database >/dev/null 2>&1 && [ -d "$1/mime/packages" ]; then
        update-mime-database "$1/mime"
    fi
    if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$1/applications" ]; then
        update-desktop-database -q "$1/applications"
    fi
}

# Forced: the tool keeps a cache that is not older than its folders, and an install and an
# uninstall within the same second leave the same times.
refresh_icon_cache() {
    if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$1/icons/hicolor/index.theme" ]; then
        gtk-update-icon-cache -f -q -t "$1/icons/hicolor"
    fi
}

# Each folder of the install that is not there yet, and the folders above it up to the staging
# folder; then the generated caches that are not there yet.
absent() {
    printf '%s\n' "$ORMIVALE_FOLDERS" | while IFS= read -r folder; do
        [ -n "$folder" ] || continue
        path=$(in_prefix "$folder")
        while [ -n "$path" ] && [ ! -e "$destdir$path" ] && [ ! -L "$destdir$path" ]; do
            printf '%s\n' "$path"
            path=${path%/*}
        done
    done
    for cache in "$share/mime" "$share/applications/mimeinfo.cache"; do
        if [ ! -e "$destdir$cache" ] && [ ! -L "$destdir$cache" ]; then printf '%s\n' "$cache"; fi
    done
}

# Whether a path is one ORMIVALE_ABSENT lists.
was_absent() {
    printf '%s\n' "${ORMIVALE_ABSENT:-}" | while IFS= read -r listed; do
        if [ "$listed" = "$1" ]; then echo yes; break; fi
    done | grep -q yes
}

record_lines() {
    printf '%s\ndestdir=%s\nprefix=%s\nshare=%s\n' "$heading" "$destdir" "$prefix" "$share"
    # The install's manifest joins the files with ";", which a prefix may hold too: every file
    # starts with the prefix, so the list is cut where ";PREFIX/" starts the next one.
    rest=${ORMIVALE_INSTALLED:-}
    while [ -n "$rest" ]; do
        case $rest in
            *";$prefix/"*)
                file=${rest%%";$prefix/"*}
                rest=$prefix/${rest#*";$prefix/"}
                ;;
            *)
                file=$rest
                rest=
                ;;
        esac
        case $file in
            "$prefix/"*) ;;
            *) fail "The install listed a file outside its prefix, $prefix: $file" ;;
        esac
        size=$(wc -c <"$destdir$file") || exit 1
        sum=$(sha256sum <"$destdir$file") || exit 1
        printf 'file=%s %s %s\n' "$size" "${sum%% *}" "$file"
    done
    printf '%s\n' "${ORMIVALE_ABSENT:-}" | LC_ALL=C sort -u | while IFS= read -r path; do
        if [ -n "$path" ] && [ -d "$destdir$path" ] && [ ! -L "$destdir$path" ]; then
            printf 'folder=%s\n' "$path"
        fi
    done
    if was_absent "$share/applications/mimeinfo.cache" && [ -f "$destdir$share/applications/mimeinfo.cache" ]; then
        printf 'cache=%s\n' "$share/applications/mimeinfo.cache"
    fi
    # A type database in a folder the install made is all the install's, but for the packages.
    if was_absent "$share/mime" && [ -d "$destdir$share/mime" ]; then
        (cd "$destdir$share/mime" && find . -mindepth 1 ! -path ./packages ! -path './packages/*') |
            while IFS= read -r generated; do
                path=$share/mime/${generated#./}
                if [ -d "$destdir$path" ]; then printf 'folder=%s\n' "$path"; else printf 'cache=%s\n' "$path"; fi
            done
    fi
    # What an earlier install into the same place made is still the install's to remove.
    if [ -f "$record" ] && [ "$(sed -n 1p "$record")" = "$heading" ] &&
        [ "$(sed -n 2p "$record")" = "destdir=$destdir" ] && [ "$(sed -n 3p "$record")" = "prefix=$prefix" ]; then
        grep -e '^folder=' -e '^cache=' "$record"
    fi
}

record() {
    mkdir -p "$destdir$share/ormivale" || exit 1
    trap 'rm -f "$record.new"' EXIT
    record_lines >"$record.new" || exit 1
    mv -f "$record.new" "$record" || exit 1
    trap - EXIT
}

# The value of a record's KEY= line.
field() {
    sed -n "s/^$1=//p" "$2" | head -n 1
}

# Whether a path of the record lies where the install may have put it: under the prefix, or,
# for a folder it made, above it.
inside() {
    case $2 in
        "$prefix/"*)
            case /${2#"$prefix/"}/ in
                */../* | */./*) return 1 ;;
            esac
            return 0
            ;;
    esac
    [ "$1" = folder ] || return 1
    case "$prefix/" in
        "$2/"*) return 0 ;;
    esac
    return 1
}

# Whether anything is left that a generated cache serves.
still_needed() {
    case $1 in
        "$share/mime/"*)
            [ -n "$(find "$destdir$share/mime/packages" -mindepth 1 2>/dev/null | head -n 1)" ] ;;
        "$share/applications/mimeinfo.cache")
            [ -n "$(find "$destdir$share/applications" -name '*.desktop' 2>/dev/null | head -n 1)" ] ;;
        *) return 0 ;;
    esac
}

uninstall() {
    build_record=$1
    asked_prefix=${2:-}
    if [ -n "$asked_prefix" ]; then
        prefix=$(trimmed "$asked_prefix")
        record=$destdir$prefix/share/ormivale/install-record
        [ -f "$record" ] ||
            fail "Nothing to uninstall: $destdir$prefix holds no record of an Ormivale install ($record" \
                "is missing)."
    else
        record=$build_record
        [ -f "$record" ] ||
            fail "Nothing to uninstall: no install from this build is recorded ($record is missing). For" \
                "an install elsewhere, give its PREFIX: make uninstall PREFIX=~/.local"
    fi
    [ "$(sed -n 1p "$record")" = "$heading" ] ||
        fail "$record is not the record of an Ormivale install: nothing was removed."
    recorded_destdir=$(field destdir "$record")
    recorded_prefix=$(field prefix "$record")
    share=$(field share "$record")
    if [ -n "$asked_prefix" ] && [ "$recorded_prefix" != "$prefix" ]; then
        fail "$record records an install into $recorded_prefix, not $prefix: it was moved or copied" \
            "there, and nothing was removed."
    fi
    prefix=$recorded_prefix
    if [ "$recorded_destdir" != "$destdir" ]; then
        if [ -n "$recorded_destdir" ]; then
            fail "The install recorded in $record was staged in $recorded_destdir (DESTDIR) for the" \
                "prefix $prefix: nothing was removed. To remove the staged files, give the same DESTDIR:" \
                "make uninstall DESTDIR=$recorded_destdir"
        fi
        fail "The install recorded in $record went into $prefix itself, not staged in $destdir" \
            "(DESTDIR): nothing was removed. To remove it, run make uninstall without DESTDIR."
    fi
    # Another install into the same place since this build's replaced the record kept there: the
    # files that install shares with this one's are now that install's.
    kept_record=$destdir$prefix/share/ormivale/install-record
    if [ "$record" = "$build_record" ] && [ -f "$kept_record" ] && ! cmp -s "$kept_record" "$record"; then
        fail "Another install into $destdir$prefix came after the last one from this build: nothing was" \
            "removed. To remove the install there, give its PREFIX: make uninstall PREFIX=$prefix"
    fi
    grep -v -e "^$heading\$" -e '^destdir=' -e '^prefix=' -e '^share=' "$record" | while IFS= read -r line; do
        kind=${line%%=*}
        path=${line#*=}
        [ "$kind" = file ] && path=${path#* * }
        inside "$kind" "$path" || { printf 'bad\n'; break; }
    done | grep -q bad && fail "$record names a path outside $prefix: nothing was removed."

    # The record may be gone once its files are: the verdicts go to a list of their own.
    verdicts=$(mktemp) || exit 1
    trap 'rm -f "$verdicts"' EXIT
    grep '^file=' "$record" | while IFS= read -r line; do
        line=${line#file=}
        size=${line%% *}
        line=${line#* }
        sum=${line%% *}
        path=${line#* }
        file=$destdir$path
        if [ ! -e "$file" ] && [ ! -L "$file" ]; then
            printf 'missing %s\n' "$path"
        elif [ -L "$file" ] || [ ! -f "$file" ] || [ "$(wc -c <"$file")" != "$size" ] ||
            [ "$(sha256sum <"$file" | cut -d ' ' -f 1)" != "$sum" ]; then
            printf 'changed %s\n' "$path"
        else
            printf 'unchanged %s\n' "$path"
        fi
    done >"$verdicts"

    if ! grep -q '^unchanged ' "$verdicts"; then
        if grep -q '^changed ' "$verdicts"; then
            sed -n 's/^changed /Changed since the install, kept: /p' "$verdicts" >&2
            fail "No file of the install in $destdir$prefix is still as it was installed: nothing was removed."
        fi
        fail "None of the files of the install recorded in $record is there any more: nothing was removed."
    fi
    sed -n 's/^unchanged //p' "$verdicts" | while IFS= read -r path; do
        printf 'Removing %s\n' "$destdir$path"
        rm -f -- "$destdir$path" || exit 1
    done || fail "Couldn't remove every file of the install."
    sed -n 's/^changed /Changed since the install, kept: /p' "$verdicts" >&2
    sed -n 's/^missing /Already gone: /p' "$verdicts" >&2

    # The records that are this one go too, so the next uninstall finds none.
    folders=$(grep '^folder=' "$record" | sed 's/^folder=//' | LC_ALL=C sort -r -u)
    caches=$(grep '^cache=' "$record" | sed 's/^cache=//')
    for copy in "$build_record" "$kept_record"; do
        if [ "$copy" != "$record" ] && [ -f "$copy" ] && cmp -s "$copy" "$record"; then rm -f -- "$copy"; fi
    done
    rm -f -- "$record"
    # A staged install left the caches to the package's scripts; so does its removal. The icon
    # cache is made last: it is stale against a folder removed after it.
    if [ -z "$destdir" ] && [ -n "$share" ]; then
        refresh_type_caches "$share"
        printf '%s\n' "$caches" | while IFS= read -r path; do
            if [ -n "$path" ] && [ -f "$path" ] && [ ! -L "$path" ] && ! still_needed "$path"; then
                rm -f -- "$path"
            fi
        done
    fi
    # Deepest first; a folder that holds anything of someone else's stays.
    printf '%s\n' "$folders" | while IFS= read -r folder; do
        if [ -n "$folder" ] && [ -d "$destdir$folder" ] && [ ! -L "$destdir$folder" ]; then
            rmdir -- "$destdir$folder" 2>/dev/null
        fi
    done
    if [ -z "$destdir" ] && [ -n "$share" ]; then refresh_icon_cache "$share"; fi
    return 0
}

destdir=$(staging_folder)
command=${1:-}
case $command in
    absent | refresh-caches | record)
        prefix=$(trimmed "$ORMIVALE_PREFIX")
        share=$(in_prefix "$ORMIVALE_DATADIR")
        record=$destdir$share/ormivale/install-record
        case $command in
            absent) absent ;;
            refresh-caches)
                refresh_type_caches "$destdir$share"
                refresh_icon_cache "$destdir$share"
                ;;
            record) record ;;
        esac
        ;;
    uninstall)
        [ $# -ge 2 ] || fail "Usage: install-record.sh uninstall BUILD-RECORD [PREFIX]"
        uninstall "$2" "${3:-}"
        ;;
    *) fail "Usage: install-record.sh absent | refresh-caches | record | uninstall BUILD-RECORD [PREFIX]" ;;
esac
