#!/usr/bin/env bash
# Builds the saved-scan reader with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# and feeds it mutated saved-scan files for the given number of seconds (default 60).
# Usage: tests/fuzz/run-saved-scan-fuzzer.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
out=build/fuzz
mkdir -p "$out/objects" "$out/corpus"

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=undefined -I. -DORMIVALE_VERSION='"fuzz"')
shopt -s nullglob
sources=(OrmivaleCore/Foundation/*.cpp OrmivaleCore/SQLite/*.cpp OrmivaleCore/SavedScans/*.cpp
         OrmivaleCore/FileTree/*.cpp OrmivaleCore/FileKinds/*.cpp OrmivaleCore/Text/*.cpp
         OrmivaleCore/Home/UserFolders.cpp)
objects=()
for source in "${sources[@]}"; do
  object="$out/objects/$(echo "$source" | tr / _).o"
  objects+=("$object")
  if [ ! -f "$object" ] || [ "$source" -nt "$object" ]; then
    echo "clang++ -c $source"
    clang++ "${flags[@]}" -c "$source" -o "$object" &
  fi
done
wait
clang++ "${flags[@]}" -fsanitize=fuzzer tests/fuzz/SavedScanReaderFuzzer.cpp "${objects[@]}" \
  -lsqlite3 -ltbb -licui18n -licuuc -licudata -lpthread -o "$out/saved-scan-reader-fuzzer"

# A small, well-formed saved scan (512-byte pages keep it short) as the starting point.
seed="$out/corpus/seed.ormivale"
if [ ! -f "$seed" ]; then
  sqlite3 "$seed" <<'SQL'
PRAGMA page_size = 512;
PRAGMA application_id = 1330793814;
PRAGMA user_version = 3;
CREATE TABLE scan (
  root TEXT NOT NULL,
  date REAL NOT NULL,
  items INTEGER NOT NULL,
  events_uuid TEXT,
  event_id INTEGER,
  volume_path TEXT,
  scan_seconds REAL
);
CREATE TABLE columns (
  name TEXT NOT NULL,
  part INTEGER NOT NULL,
  element_size INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  PRIMARY KEY (name, part)
);
INSERT INTO scan VALUES ('file:///home/user/root/', 1700000000.5, 4, 'store', 12, 'home/user/root', 1.5);
INSERT INTO columns VALUES
  ('nameBytes', 0, 1, CAST('rootabc' AS BLOB)),
  ('nameEnds', 0, 4, X'04000000050000000600000007000000'),
  ('sizes', 0, 8, X'1E0000000000000014000000000000000A000000000000001400000000000000'),
  ('parents', 0, 4, X'FFFFFFFF000000000000000001000000'),
  ('order', 0, 4, X'00000000010000000200000003000000'),
  ('kinds', 0, 1, X'01010000'),
  ('creationTimes', 0, 4, X'64000000C80000002C01000090010000'),
  ('modificationTimes', 0, 4, X'65000000C90000002D010000FFFFFFFF'),
  ('folderRows', 0, 4, X'0000000001000000FFFFFFFFFFFFFFFF'),
  ('folders', 0, 16, X'0100000002000000030000000000000003000000010000000100000000000000'),
  ('fileKinds', 0, 1, X'84840144'),
  ('kindTotalFolders', 0, 4, X'0000000001000000');
INSERT INTO columns VALUES ('kindTotals', 0, 8, zeroblob(176));
SQL
fi
# The same scan in the oldest layout: per-item folder columns and 8-byte name ends.
old="$out/corpus/seed-version-1.ormivale"
if [ ! -f "$old" ]; then
  cp "$seed" "$old"
  sqlite3 "$old" <<'SQL'
PRAGMA user_version = 1;
DELETE FROM columns WHERE name IN ('folderRows', 'folders', 'nameEnds');
INSERT INTO columns VALUES
  ('nameEnds', 0, 8, X'0400000000000000050000000000000006000000000000000700000000000000'),
  ('firstChildren', 0, 4, X'01000000030000000000000000000000'),
  ('childCounts', 0, 4, X'02000000010000000000000000000000'),
  ('itemCounts', 0, 4, X'03000000010000000000000000000000'),
  ('unreadableFolderCounts', 0, 4, X'00000000000000000000000000000000');
SQL
fi

# A failing input is kept as build/fuzz/crash-… (or leak-…, timeout-…) for the test suite.
"$out/saved-scan-reader-fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus"
