// SPDX-License-Identifier: GPL-3.0-or-later
// TVaComm: the serial port the program opens for each instrument command.
//
// On Linux the port is a terminal device in raw mode. Open takes it for exclusive use (TIOCEXCL
// keeps other programs out, flock() also keeps out root and a second TVaComm) and sets the line
// (8 data bits, no parity, 2 stop bits, no flow control, DTR and RTS inactive in the program's
// use). Reads only take what is already queued, and up to a few hundred bytes beyond what was
// asked for, which the next reads take first: an answer whose header and body arrive together
// costs one system call. Writes hand the bytes to the driver at once (the commands are a few
// bytes, which the driver always has room for).
//
// A device that vanishes while open (USB adapter pulled, pseudo-terminal peer gone) is a lost
// device: bytes that had arrived can still be read, then every operation fails or returns
// nothing at once; nothing waits on it.
//
// Open asks the device for low latency (LowLatency.h), so that an adapter passes each answer
// on at once; close puts the earlier setting back. A device that refuses opens all the same.
//
// Not carried over from the Windows component: the reader thread (nothing consumes its
// notifications; reception works by polling inputCount), the writer thread (a direct write
// is as fast and never leaves bytes behind at close), the driver's queue sizes, event
// characters and event mask. A port for another system implements SerialPort from
// LineSettings alone, as this one does.
#pragma once

#include "core/comm/PortNames.h"
#include "core/comm/SerialPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

class TVaComm : public SerialPort {
public:
    TVaComm() = default;
    ~TVaComm() override;
    TVaComm(const TVaComm&) = delete;
    TVaComm& operator=(const TVaComm&) = delete;

    // --- properties --------------------------------------------------------------------
    // Changing one of these while open fails with "Can't perform this operation while port
    // is open": portNum, deviceName, updateDCB, writeTimeout.
    // The line settings may change while open and then reach the device at once.
    int portNum() const { return portNum_; }
    void setPortNum(int portNum) override;
    // Format of the device name: "%d" stands for portNum. "COM<n>" names go through the
    // port map; a name with a '/' is a device path.
    const std::string& deviceName() const { return deviceName_; }
    void setDeviceName(std::string format);

    const LineSettings& lineSettings() const override { return line_; }
    // Kept also when the device refuses it (the error says so).
    void setLineSettings(const LineSettings& line) override;
    TVaBaudrate baudrate() const { return line_.baudrate; }
    void setBaudrate(TVaBaudrate baudrate);
    int userBaudrate() const { return line_.userBaudrate; }
    void setUserBaudrate(int speed);
    TVaParity parity() const { return line_.parity; }
    void setParity(TVaParity parity);
    bool parityCheck() const { return line_.parityCheck; }
    void setParityCheck(bool on);
    TVaDatabits databits() const { return line_.databits; }
    void setDatabits(TVaDatabits databits);
    TVaStopbits stopbits() const { return line_.stopbits; }
    void setStopbits(TVaStopbits stopbits);
    const TVaFlowControl& flowControl() const { return line_.flowControl; }
    void setFlowControl(const TVaFlowControl& flowControl);
    // How long a write waits for the driver to take its bytes, in milliseconds.
    int writeTimeout() const { return writeTimeout_; }
    void setWriteTimeout(int ms);
    bool updateDCB() const { return updateDCB_; }
    void setUpdateDCB(bool on);

    // The ioctls that ask for low latency; the system's unless a test puts its own.
    void setSerialInfoIoctls(SerialInfoIoctls& io) { serialInfo_ = &io; }

    // Where COM<n> names lead; without one, the devices present at start-up.
    void setPortMap(ComPortMap map) { portMap_ = std::move(map); }
    // The device name with the port number filled in ("COM3" or a path).
    std::string formattedDeviceName() const;
    // The path open() uses ("" for a COM item without a device).
    std::string devicePath() const override;

    // --- operations --------------------------------------------------------------------
    void open() override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    // True once the open device has vanished; cleared by close().
    bool deviceLost() const override { return lost_; }
    LowLatency lowLatency() const override { return lowLatency_; }

    int inputCount() override;
    // Bytes the driver has not sent yet.
    int outputPending() override;
    int readBytes(uint8_t* buffer, int n) override;
    std::optional<uint8_t> readByte();
    int writeBytes(const uint8_t* buffer, int n) override;
    int writeBytes(std::string_view bytes) {
        return writeBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<int>(bytes.size()));
    }
    void purgeAll() override;
    void waitForInput(int timeoutMs) override;

private:
    void failWhenOpen() const;
    void sendLineSettings(); // when open and updateDCB
    // Called when the device turned out to be gone: keeps what was still queued.
    void markLost(int error);
    void drainAfterHangUp();
    [[noreturn]] void raiseLost(const char* format) const;

    // What the device gets.
    int portNum_ = 2;
    std::string deviceName_ = "COM%d";
    LineSettings line_;
    int writeTimeout_ = 1000;
    bool updateDCB_ = true;
    std::optional<ComPortMap> portMap_;
    SerialInfoIoctls* serialInfo_ = &systemSerialInfo();

    // Port state.
    int fd_ = -1;
    bool lost_ = false;
    int lostError_ = 0;
    LowLatency lowLatency_;
    // Bytes read from the device and not yet taken: what a read brought beyond the bytes asked
    // for, and what was read out of a vanished device. They count as queued input.
    std::string pending_;
};

} // namespace zarn
