#pragma once

// The runtime's in-memory files: numbered, growable byte files with a
// position. Distinct files may be used from several threads at once; each
// file is meant for one thread at a time (a lock per file keeps even a misuse
// from corrupting memory). Numbers are never reused within a run, so an
// operation on a number that is not open (never opened, or closed) fails
// cleanly: false, the empty text, or nothing.

#include "platform/runtime/types.h"

namespace runtime {

// The number of a new, empty file; numbers start at 1.
int create_memory_file();

// Writes at the position: each byte set as a 32-bit little-endian byte count
// followed by its bytes, element by element, without a count of elements.
// False when the file is not open or cannot grow; a failed write leaves the
// file as it was.
bool write_values(int file, Array<ByteSet> const& values);
bool write_values(int file, ByteSet const& value);

// Reads at the position as many byte sets as `values` holds, in the form of
// write_values. False when the file is not open or ends inside an element;
// then the position is restored and `values` is left as it was.
bool read_values(int file, Array<ByteSet>& values);

// Writes the text's bytes at the position, without terminator or separator.
bool write_text_values(int file, Text const& text);

// The bytes from the position up to LF (consumed), a CR just before the end
// dropped. A NUL or 0x1A byte ends the text of the file: the line ends there
// and the position moves to the end. The empty text at the end of the file.
Text read_text_line(int file);

// Every byte of the file from offset 0 to its end, whatever the position;
// empty when the file is not open. For looking at a file's layout.
ByteSet memory_file_contents(int file);

// Position 0. False when the file is not open.
bool rewind_file(int file);

// Whether the position is at or past the end; true for a file not open.
bool at_end_of_file(int file);

// Closes and discards the file; a number that is not open is ignored.
void close_file_number(int file);

}
