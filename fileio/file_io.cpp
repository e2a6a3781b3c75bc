#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long io_count = 0;    // operations since the last io_fail_at
long io_fail_n = 0;   // the operation that fails, 0 = none
long io_failed = 0;   // injected failures since the start

// Streams an injected failure hit, so io_ferror reports it as ferror would
// after a real one.  Few files are open at once; a full table forgets the
// oldest, which only a test with many faulted streams open could notice.
constexpr int IO_FAULTED_MAX = 8;
FILE *io_faulted[IO_FAULTED_MAX] = {};
int io_faulted_next = 0;

bool io_should_fail(int error) {
    ++io_count;
    if (io_fail_n == 0 || io_count != io_fail_n) return false;
    ++io_failed;
    errno = error;
    return true;
}

void io_mark(FILE *stream) {
    io_faulted[io_faulted_next] = stream;
    io_faulted_next = (io_faulted_next + 1) % IO_FAULTED_MAX;
}

void io_unmark(FILE *stream) {
    for (FILE *&f : io_faulted)
        if (f == stream) f = nullptr;
}

bool io_marked(FILE *stream) {
    for (FILE *f : io_faulted)
        if (f != nullptr && f == stream) return true;
    return false;
}

// A stream operation that fails: the stream's error is set from now on.
bool io_stream_fails(FILE *stream, int error) {
    if (!io_should_fail(error)) return false;
    io_mark(stream);
    return true;
}

}  // namespace

FILE *io_fopen(const char *path, const char *mode) {
    if (io_should_fail(EIO)) return nullptr;
    return std::fopen(path, mode);
}

FILE *io_fdopen(int fd, const char *mode) {
    if (io_should_fail(EIO)) return nullptr;
    return ::fdopen(fd, mode);
}

// Moving no bytes is no operation: it is not counted and cannot fail.
size_t io_fread(void *bytes, size_t size, size_t count, FILE *stream) {
    if (size == 0 || count == 0) return 0;
    if (io_stream_fails(stream, EIO)) return 0;
    return std::fread(bytes, size, count, stream);
}

size_t io_fwrite(const void *bytes, size_t size, size_t count, FILE *stream) {
    if (size == 0 || count == 0) return 0;
    if (io_stream_fails(stream, ENOSPC)) return 0;
    return std::fwrite(bytes, size, count, stream);
}

int io_fgetc(FILE *stream) {
    if (io_stream_fails(stream, EIO)) return EOF;
    return std::fgetc(stream);
}

int io_ungetc(int c, FILE *stream) {
    if (io_should_fail(EIO)) return EOF;
    return std::ungetc(c, stream);
}

int io_fflush(FILE *stream) {
    if (io_stream_fails(stream, ENOSPC)) return EOF;
    return std::fflush(stream);
}

int io_fseek(FILE *stream, long offset, int whence) {
    if (io_should_fail(EIO)) return -1;
    return std::fseek(stream, offset, whence);
}

long io_ftell(FILE *stream) {
    if (io_should_fail(EIO)) return -1;
    return std::ftell(stream);
}

int io_fclose(FILE *stream) {
    const bool fail = io_should_fail(ENOSPC);
    io_unmark(stream);
    const int result = std::fclose(stream);
    if (!fail) return result;
    errno = ENOSPC;
    return EOF;
}

int io_ferror(FILE *stream) { return std::ferror(stream) != 0 || io_marked(stream) ? 1 : 0; }
int io_feof(FILE *stream) { return std::feof(stream); }

void io_clearerr(FILE *stream) {
    io_unmark(stream);
    std::clearerr(stream);
}

int io_open(const char *path, int flags, mode_t mode) {
    if (io_should_fail(EIO)) return -1;
    return ::open(path, flags, mode);
}

ssize_t io_write(int fd, const void *bytes, size_t n) {
    if (io_should_fail(ENOSPC)) return -1;
    return ::write(fd, bytes, n);
}

int io_fsync(int fd) {
    if (io_should_fail(EIO)) return -1;
    return ::fsync(fd);
}

int io_fchmod(int fd, mode_t mode) {
    if (io_should_fail(EIO)) return -1;
    return ::fchmod(fd, mode);
}

int io_mkstemp(char *name_template) {
    if (io_should_fail(EIO)) return -1;
    return ::mkstemp(name_template);
}

int io_close(int fd) {
    const bool fail = io_should_fail(EIO);
    const int result = ::close(fd);
    if (!fail) return result;
    errno = EIO;
    return -1;
}

int io_rename(const char *from, const char *to) {
    if (io_should_fail(EIO)) return -1;
    return std::rename(from, to);
}

int io_remove(const char *path) {
    if (io_should_fail(EIO)) return -1;
    return std::remove(path);
}

int io_unlink(const char *path) {
    if (io_should_fail(EIO)) return -1;
    return ::unlink(path);
}

void io_fail_at(long n) {
    io_fail_n = n;
    io_count = 0;
}

long io_calls() { return io_count; }
long io_failures() { return io_failed; }
