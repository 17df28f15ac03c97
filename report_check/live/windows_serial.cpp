/*
 * Opens a COM port, sets it up for reading and later puts its former settings back.
 * com_port_device turns the user's spelling into a device name, open_com_port opens that name, and
 * set_com_port saves the settings into a PortSettings before changing them. The same PortSettings
 * must go to restore_com_port while the handle is still open, even after set_com_port has failed.
 */
#include "live/windows_serial.h"

#include <cctype>
#include <string_view>

// "com12" and "\\.\COM12" both give "\\.\COM12". One to three digits are accepted, so "COM" and
// "COM1234" give an empty string.
std::string com_port_device(const char* path)
{
    std::string_view name(path);
    if (name.rfind("\\\\.\\", 0) == 0) {
        name.remove_prefix(4);
    }
    // The length test comes first, so that the three letters can be indexed.
    if (name.size() < 4 || name.size() > 6 || std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M') {
        return "";
    }
    for (const char c : name.substr(3)) {
        if (c < '0' || c > '9') {
            return "";
        }
    }
    return "\\\\.\\COM" + std::string(name.substr(3));
}

HANDLE open_com_port(const char* path, const std::string& device, std::string& error)
{
    // Share mode 0 takes the port exclusively. Without the overlapped flag reads are synchronous,
    // so the port's timeouts bound them.
    const HANDLE port = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                    ? std::string("cannot open: there is no port ") + path + " on this machine (see the Device "
                                                                          "Manager's \"Ports (COM & LPT)\")"
                : code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION
                    ? "cannot open: the port is taken, another program has it open (close its terminal program)"
                    : "cannot open: " + system_message(code);
    }
    return port;
}

bool set_com_port(HANDLE handle, long baud, PortSettings& port, std::string& error)
{
    port.port = handle;
    port.saved.DCBlength = sizeof port.saved;
    if (!GetCommState(handle, &port.saved) || !GetCommTimeouts(handle, &port.saved_timeouts)) {
        error = "cannot read the port's settings: " + system_message(GetLastError());
        return false;
    }
    // Starting from the saved state keeps every field not set below as it was found.
    DCB line = port.saved;
    if (baud != 0) {
        line.BaudRate = static_cast<DWORD>(baud);
    }
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fDsrSensitivity = FALSE;
    // With XON/XOFF off and fNull false, bytes 0x11, 0x13 and 0 reach the reader as data.
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fNull = FALSE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    line.fAbortOnError = FALSE;
    if (!SetCommState(handle, &line)) {
        error = std::string("cannot set 8N1 without flow control") + (baud != 0 ? " at that speed" : "") + ": " +
                system_message(GetLastError());
        return false;
    }
    // Set before the timeouts are tried, so that a failure there still gets the line settings
    // restored.
    port.set = true;
    // MAXDWORD, MAXDWORD, n: a read returns as soon as a byte is there,
    // or after n ms with none.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    // With poll_ms at 5, an idle read returns after 20 ms.
    timeouts.ReadTotalTimeoutConstant = poll_ms * 4;
    if (!SetCommTimeouts(handle, &timeouts)) {
        error = "cannot set the port's read timeouts: " + system_message(GetLastError());
        return false;
    }
    return true;
}

void restore_com_port(PortSettings& port)
{
    if (port.set) {
        SetCommState(port.port, &port.saved);
        SetCommTimeouts(port.port, &port.saved_timeouts);
    }
}
