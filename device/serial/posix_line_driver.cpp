#include "device/serial/posix_line_driver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace quarn {

namespace {

OpenStatus StatusFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case EIO:  // a /dev/ttyS node without a UART behind it
      return OpenStatus::NotFound;
    case EACCES:
    case EPERM:
      return OpenStatus::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
      return OpenStatus::Busy;
    case EISDIR:
    case ENOTTY:
      return OpenStatus::NotSerial;
    default:
      return OpenStatus::Failed;
  }
}

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 110:
      return B110;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

LineFault FaultFromErrno(int error) {
  switch (error) {
    case EIO:  // a hung-up terminal: the USB adapter was pulled
    case ENXIO:
    case ENODEV:
      return LineFault::Gone;
    case ENOTTY:  // a terminal without modem lines, such as a pseudo-terminal
    case EINVAL:
      return LineFault::NoModemLines;
    default:
      return LineFault::Failed;
  }
}

bool SetModemLine(int fd, int line, bool on) {
  int bits = line;
  return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

}  // namespace

PosixLineDriver::PosixLineDriver() {
  // COMn is the n-th serial port, as on the PC the box was made for.
  for (int n = 1; n <= kBoxPortCount; ++n) {
    MapPort(BoxPortNumbered(n)->name, "/dev/ttyS" + std::to_string(n - 1));
  }
}

PosixLineDriver::~PosixLineDriver() {
  while (!open_.empty()) Close(*open_.begin());
}

void PosixLineDriver::MapPort(const std::string& portName, const std::string& devicePath) {
  paths_[portName] = devicePath;
}

std::string PosixLineDriver::DevicePath(const std::string& portName) const {
  const auto it = paths_.find(portName);
  return it == paths_.end() ? std::string() : it->second;
}

int PosixLineDriver::Open(const std::string& deviceName, OpenStatus* why) {
  const std::string path = DevicePath(deviceName);
  if (path.empty()) {
    *why = OpenStatus::NotFound;
    return 0;
  }
  // Opening some nodes does something by itself (a FIFO releases whoever
  // waits at its other end): open nothing that is not a character device.
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0) {
    *why = StatusFromErrno(errno);
    return 0;
  }
  if (!S_ISCHR(node.st_mode)) {
    *why = OpenStatus::NotSerial;
    return 0;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = StatusFromErrno(errno);
    return 0;
  }
  // The handle must be > 0: move off descriptor 0 if standard input was closed.
  if (fd == 0) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    if (moved < 0) {
      *why = OpenStatus::Failed;
      return 0;
    }
    fd = moved;
  }
  auto fail = [fd, why](OpenStatus status) {
    ::close(fd);
    *why = status;
    return 0;
  };

  termios tio{};
  if (!isatty(fd) || tcgetattr(fd, &tio) != 0) return fail(OpenStatus::NotSerial);
  // TIOCEXCL keeps out other users but not root; the lock holds for everyone
  // who asks for it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return fail(errno == EWOULDBLOCK ? OpenStatus::Busy : StatusFromErrno(errno));
  }
  // Root opens a port in exclusive use all the same; the mode still shows.
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) return fail(OpenStatus::Busy);
  if (ioctl(fd, TIOCEXCL) != 0) return fail(OpenStatus::Failed);

  open_.insert(fd);
  *why = OpenStatus::Ok;
  return fd;
}

bool PosixLineDriver::Configure(int handle, const LineSettings& settings) {
  if (!open_.contains(handle)) return false;
  termios tio{};
  if (tcgetattr(handle, &tio) != 0) return false;

  // Binary, no flow control, modem lines ignored for the link itself.
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 2;  // no byte is ever read; this only bounds a read

  if (settings.baud) {
    if (const speed_t speed = SpeedOf(*settings.baud); speed != B0) {
      cfsetispeed(&tio, speed);
      cfsetospeed(&tio, speed);
    }
  }
  if (settings.parity) {
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (*settings.parity) {
      case 'E':
        tio.c_cflag |= PARENB;
        break;
      case 'O':
        tio.c_cflag |= PARENB | PARODD;
        break;
      case 'M':
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
      case 'S':
        tio.c_cflag |= PARENB | CMSPAR;
        break;
      default:
        break;
    }
  }
  if (settings.dataBits) {
    tio.c_cflag &= ~CSIZE;
    switch (*settings.dataBits) {
      case 5:
        tio.c_cflag |= CS5;
        break;
      case 6:
        tio.c_cflag |= CS6;
        break;
      case 7:
        tio.c_cflag |= CS7;
        break;
      default:
        tio.c_cflag |= CS8;
        break;
    }
  }
  if (settings.stopBits) {
    if (*settings.stopBits == 2) {
      tio.c_cflag |= CSTOPB;
    } else {
      tio.c_cflag &= ~CSTOPB;
    }
  }
  return tcsetattr(handle, TCSANOW, &tio) == 0;
}

bool PosixLineDriver::SetTimeouts(int handle) {
  // The read bounds went into the termios settings with Configure.
  return open_.contains(handle);
}

void PosixLineDriver::Close(int handle) {
  if (open_.erase(handle) == 0) return;
  // Exclusive mode can outlive the descriptor (a pseudo-terminal whose master
  // stays open); give it up explicitly.
  ioctl(handle, TIOCNXCL);
  ::close(handle);
}

bool PosixLineDriver::Noted(bool ok) {
  if (!ok) lastFault_ = FaultFromErrno(errno);
  return ok;
}

bool PosixLineDriver::NotOurs() {
  lastFault_ = LineFault::Failed;
  return false;
}

bool PosixLineDriver::SetRts(int handle, bool on) {
  if (!open_.contains(handle)) return NotOurs();
  return Noted(SetModemLine(handle, TIOCM_RTS, on));
}

bool PosixLineDriver::SetDtr(int handle, bool on) {
  if (!open_.contains(handle)) return NotOurs();
  return Noted(SetModemLine(handle, TIOCM_DTR, on));
}

bool PosixLineDriver::SetBreak(int handle, bool on) {
  if (!open_.contains(handle)) return NotOurs();
  return Noted(ioctl(handle, on ? TIOCSBRK : TIOCCBRK) == 0);
}

bool PosixLineDriver::ModemStatus(int handle, unsigned* bits) {
  if (!open_.contains(handle)) return NotOurs();
  int lines = 0;
  if (!Noted(ioctl(handle, TIOCMGET, &lines) == 0)) return false;
  *bits =
      ((lines & TIOCM_CTS) != 0 ? kStatusCts : 0u) | ((lines & TIOCM_DSR) != 0 ? kStatusDsr : 0u);
  return true;
}

}  // namespace quarn
