#include "display/connection_text.h"

#include "display/temp_string.h"

std::wstring OpenPortResultText(int result) {
    switch (result) {
    case 0:
        return L"COM port opened successfully!";
    case -1:
        return L"Can't open COM port";
    case -2:
        return L"Error: Can't retrieve COM-port settings!";
    case -3:
        return L"Error: Can't write COM-port settings!";
    case -4:
        return L"Error: Can't retrieve COM-port timing!";
    case -5:
        return L"Error: Can't write COM-port timing!";
    default:
        return L"UNKNOWN";
    }
}

std::wstring ModeReadAttemptText(int attempt) {
    return TempString(L"Try to read mode (cat 1, setting 1) - Attempt %d", attempt).str();
}

std::wstring ModeReadFailedText(int failures) {
    return TempString(L"Time out while reading mode - %d", failures).str();
}

std::wstring ModeFieldText(int operatingMode) {
    switch (operatingMode) {
    case 0:
        return L"Normal operation";
    case 1:
        return L"Firmware upgrade";
    default:
        return L"";
    }
}

std::wstring ResultCodeName(HvxResult code) {
    const char* name = HvxResultName(code);
    // The names are plain ASCII.
    return std::wstring(name, name + std::char_traits<char>::length(name));
}

std::wstring HandlerErrorText(HvxResult code) {
    return L"An error occurred during communication with the HVX-51xx device.\n"
           L"HvxHandler error code: " +
           ResultCodeName(code);
}
