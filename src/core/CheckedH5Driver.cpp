#include "core/CheckedH5Driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// The first failure since the last clear, for the writer to report after the close.
int firstFailure = 0;

// Whether the last checked file that was closed after a failure was put back as it was opened.
bool lastRestored = false;
// Set by AbandonCheckedWrites: every open checked file drops its later writes.
bool abandoned = false;

void Record(const int error) {
  if (firstFailure == 0) firstFailure = error != 0 ? error : EIO;
}

// The bytes of the file that a write replaced, to be put back when the operation fails.
struct SavedBytes {
  haddr_t address = 0;
  std::vector<unsigned char> bytes;
};
// Above this the journal is given up: a failed operation then loses the file, as it would
// without one. The writer's operations replace a few kilobytes of metadata each.
constexpr std::size_t kMaxJournalBytes = std::size_t{256} << 20;

// The library's public part first: the library reads and fills it.
struct CheckedFile {
  H5FD_t pub;
  int fd = -1;
  haddr_t eoa = 0;
  haddr_t eof = 0;
  dev_t device = 0;
  ino_t inode = 0;
  bool failed = false;  // a write failed: later writes are dropped, the journal is put back
  haddr_t openedSize = 0;
  std::vector<SavedBytes> journal;  // in the order of the writes
  std::size_t journalBytes = 0;
  bool journalLost = false;  // a replaced range could not be kept
};

CheckedFile* Of(H5FD_t* file) { return reinterpret_cast<CheckedFile*>(file); }
const CheckedFile* Of(const H5FD_t* file) { return reinterpret_cast<const CheckedFile*>(file); }

constexpr haddr_t kMaxAddress = (static_cast<haddr_t>(1) << 62) - 1;

H5FD_t* Open(const char* name, unsigned flags, hid_t /*fapl*/, haddr_t maxaddr) {
  if (name == nullptr || maxaddr == 0 || maxaddr == HADDR_UNDEF || maxaddr > kMaxAddress) return nullptr;
  int openFlags = (flags & H5F_ACC_RDWR) != 0 ? O_RDWR : O_RDONLY;
  if ((flags & H5F_ACC_TRUNC) != 0) openFlags |= O_TRUNC;
  if ((flags & H5F_ACC_CREAT) != 0) openFlags |= O_CREAT;
  if ((flags & H5F_ACC_EXCL) != 0) openFlags |= O_EXCL;
  const int fd = ::open(name, openFlags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) < 0) {
    ::close(fd);
    return nullptr;
  }
  auto* file = new (std::nothrow) CheckedFile();
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  file->fd = fd;
  file->eof = static_cast<haddr_t>(info.st_size);
  file->openedSize = file->eof;
  file->device = info.st_dev;
  file->inode = info.st_ino;
  return &file->pub;
}

// Puts back every byte that the writes replaced, the last write first, and cuts off what they
// appended: the file is as it was opened. Overwriting bytes that the file already holds needs
// no new space on the disk.
bool RollBack(CheckedFile* file) {
  if (file->journalLost) return false;
  for (auto saved = file->journal.rbegin(); saved != file->journal.rend(); ++saved) {
    const unsigned char* bytes = saved->bytes.data();
    std::size_t left = saved->bytes.size();
    off_t at = static_cast<off_t>(saved->address);
    while (left > 0) {
      const ssize_t put = ::pwrite(file->fd, bytes, left, at);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      bytes += put;
      left -= static_cast<std::size_t>(put);
      at += put;
    }
  }
  return ::ftruncate(file->fd, static_cast<off_t>(file->openedSize)) == 0;
}

herr_t Close(H5FD_t* handle) {
  CheckedFile* file = Of(handle);
  if (file->failed || abandoned) {
    file->failed = true;
    lastRestored = RollBack(file);
  }
  // Some file systems report a lost write only here.
  if (::close(file->fd) < 0 && !file->failed) Record(errno);
  delete file;
  return 0;
}

int Compare(const H5FD_t* a, const H5FD_t* b) {
  const CheckedFile* first = Of(a);
  const CheckedFile* second = Of(b);
  if (first->device != second->device) return first->device < second->device ? -1 : 1;
  if (first->inode != second->inode) return first->inode < second->inode ? -1 : 1;
  return 0;
}

herr_t Query(const H5FD_t* /*file*/, unsigned long* flags) {
  if (flags != nullptr) {
    *flags = H5FD_FEAT_AGGREGATE_METADATA | H5FD_FEAT_ACCUMULATE_METADATA | H5FD_FEAT_DATA_SIEVE |
             H5FD_FEAT_AGGREGATE_SMALLDATA;
  }
  return 0;
}

haddr_t GetEoa(const H5FD_t* file, H5FD_mem_t /*type*/) { return Of(file)->eoa; }

herr_t SetEoa(H5FD_t* file, H5FD_mem_t /*type*/, haddr_t address) {
  if (address > kMaxAddress) return -1;
  Of(file)->eoa = address;
  return 0;
}

haddr_t GetEof(const H5FD_t* file, H5FD_mem_t /*type*/) { return Of(file)->eof; }

herr_t Read(H5FD_t* handle, H5FD_mem_t /*type*/, hid_t /*dxpl*/, haddr_t address, size_t size, void* buffer) {
  CheckedFile* file = Of(handle);
  if (address == HADDR_UNDEF || address > kMaxAddress || size > kMaxAddress - address) return -1;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t got = ::pread(file->fd, bytes, size, static_cast<off_t>(address));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) {
      // Past the end of the file the library expects zeros.
      std::memset(bytes, 0, size);
      break;
    }
    bytes += got;
    size -= static_cast<size_t>(got);
    address += static_cast<haddr_t>(got);
  }
  return 0;
}

// Saves the bytes of the file as opened that a write of `size` bytes at `address` replaces.
void Keep(CheckedFile* file, const haddr_t address, const size_t size) {
  if (file->journalLost || address >= file->openedSize) return;
  const haddr_t end = address + size < file->openedSize ? address + size : file->openedSize;
  const std::size_t count = static_cast<std::size_t>(end - address);
  if (file->journalBytes + count > kMaxJournalBytes) {
    file->journalLost = true;
    return;
  }
  try {
    SavedBytes saved{address, std::vector<unsigned char>(count)};
    if (Read(&file->pub, H5FD_MEM_DEFAULT, H5P_DEFAULT, address, count, saved.bytes.data()) < 0) {
      file->journalLost = true;
      return;
    }
    file->journal.push_back(std::move(saved));
    file->journalBytes += count;
  } catch (const std::bad_alloc&) {
    file->journalLost = true;
  }
}

herr_t Write(H5FD_t* handle, H5FD_mem_t /*type*/, hid_t /*dxpl*/, haddr_t address, size_t size,
             const void* buffer) {
  CheckedFile* file = Of(handle);
  if (abandoned) file->failed = true;
  if (file->failed) return 0;
  if (address == HADDR_UNDEF || address > kMaxAddress || size > kMaxAddress - address) {
    file->failed = true;
    Record(EINVAL);
    return 0;
  }
  Keep(file, address, size);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  haddr_t at = address;
  size_t left = size;
  while (left > 0) {
    const ssize_t put = ::pwrite(file->fd, bytes, left, static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      file->failed = true;
      Record(put < 0 ? errno : ENOSPC);
      return 0;
    }
    bytes += put;
    left -= static_cast<size_t>(put);
    at += static_cast<haddr_t>(put);
  }
  if (address + size > file->eof) file->eof = address + size;
  return 0;
}

herr_t Truncate(H5FD_t* handle, hid_t /*dxpl*/, hbool_t /*closing*/) {
  CheckedFile* file = Of(handle);
  if (file->failed || file->eoa == file->eof) return 0;
  if (::ftruncate(file->fd, static_cast<off_t>(file->eoa)) < 0) {
    file->failed = true;
    Record(errno);
    return 0;
  }
  file->eof = file->eoa;
  return 0;
}

hid_t DriverId() {
  static hid_t id = -1;
  if (id >= 0) return id;
  static H5FD_class_t driver;
  std::memset(&driver, 0, sizeof driver);
#if H5_VERSION_GE(1, 14, 0)
  driver.version = H5FD_CLASS_VERSION;
#endif
#if H5_VERSION_GE(1, 12, 0)
  driver.value = 517;  // in the range that HDF5 leaves to programs' own drivers
#endif
  driver.name = "kelvor_checked_posix";
  driver.maxaddr = kMaxAddress;
  driver.fc_degree = H5F_CLOSE_WEAK;
  driver.open = Open;
  driver.close = Close;
  driver.cmp = Compare;
  driver.query = Query;
  driver.get_eoa = GetEoa;
  driver.set_eoa = SetEoa;
  driver.get_eof = GetEof;
  driver.read = Read;
  driver.write = Write;
  driver.truncate = Truncate;
  // Raw data and metadata on separate free lists, as the POSIX driver keeps them.
  const H5FD_mem_t freeLists[H5FD_MEM_NTYPES] = H5FD_FLMAP_DICHOTOMY;
  std::memcpy(driver.fl_map, freeLists, sizeof freeLists);
  id = H5FDregister(&driver);
  return id;
}

}  // namespace

hid_t CreateCheckedFileAccess() {
  const hid_t driver = DriverId();
  if (driver < 0) return -1;
  const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
  if (access < 0) return -1;
  if (H5Pset_driver(access, driver, nullptr) < 0) {
    H5Pclose(access);
    return -1;
  }
  return access;
}

int CheckedWriteError() { return firstFailure; }

void ClearCheckedWriteError() {
  firstFailure = 0;
  lastRestored = false;
  abandoned = false;
}

bool CheckedFileRestored() { return lastRestored; }

void AbandonCheckedWrites() { abandoned = true; }
