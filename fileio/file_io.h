// The one layer under every file the programs keep: the state file, the
// crash-named files beside it, raw programs, print files and the front
// end's record.  Each call is the C library or POSIX call of the same name
// and does what it does; the layer adds only a test hook that makes the
// n-th call fail the way the real one would (the result that means failure,
// with errno set), so every failure path of a save can be walked in turn.
//
// It depends on the C library and POSIX only; the engine and the front end
// both link it, so neither reaches into the other for it.
//
// Queries that cannot fail (ferror, feof, fileno) are not counted; a stream
// an injected failure hit reports an error through io_ferror until it is
// closed or its error is cleared, as a stream whose real write failed does.
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/types.h>

// ---- streams -------------------------------------------------------------------
FILE *io_fopen(const char *path, const char *mode);
FILE *io_fdopen(int fd, const char *mode);
size_t io_fread(void *bytes, size_t size, size_t count, FILE *stream);
size_t io_fwrite(const void *bytes, size_t size, size_t count, FILE *stream);
int io_fgetc(FILE *stream);
int io_ungetc(int c, FILE *stream);
int io_fflush(FILE *stream);
int io_fseek(FILE *stream, long offset, int whence);
long io_ftell(FILE *stream);
// Closes the stream in every case, as fclose does; EOF when the close (or a
// buffered write it flushed) failed.
int io_fclose(FILE *stream);
int io_ferror(FILE *stream);   // not counted
int io_feof(FILE *stream);     // not counted
void io_clearerr(FILE *stream);   // not counted

// ---- descriptors ------------------------------------------------------------------
int io_open(const char *path, int flags, mode_t mode = 0);
ssize_t io_write(int fd, const void *bytes, size_t n);
int io_fsync(int fd);
int io_fchmod(int fd, mode_t mode);
int io_mkstemp(char *name_template);
// Closes the descriptor in every case; -1 when the close reported a failure.
int io_close(int fd);

// ---- names ----------------------------------------------------------------------------
int io_rename(const char *from, const char *to);
int io_remove(const char *path);
int io_unlink(const char *path);

// ---- test hooks -------------------------------------------------------------------
// Counting restarts at each call: file operation number n from now fails
// (0: none fails).  Only that one call fails; later ones succeed again.
void io_fail_at(long n);
long io_calls();      // counted operations since the last io_fail_at
long io_failures();   // injected failures since the start (never reset)
