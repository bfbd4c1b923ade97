#ifndef VELAADC_H
#define VELAADC_H

// Requests of the power-management converter "/dev/adc" (and the other
// small device nodes the pollers read).
namespace VelaAdc {

inline const char *node() { return "/dev/adc"; }

enum : unsigned long {
    PowerState = 0x80045302,    // int, preset 2: 0 power with USB, 1 power without USB, 2 none
    BatteryFull = 0x80045307,   // int, preset 0: 1 the battery is full
    WakeStatus = 0x8004530A,    // 32-bit status; bit value 2: woken by the battery-check alarm
    BatteryLevel = 0x80045315,  // two ints: level 0-4, voltage in mV
    BatteryUsage = 0x80045317   // int: remaining capacity in steps of 5 %
};

enum { WakeByBatteryAlarm = 2 };

// "/dev/audio_cmd" request 2 (no data): its result is not 0 with a headphone plugged.
inline const char *audioNode() { return "/dev/audio_cmd"; }
enum : unsigned long { HeadphoneState = 2 };

// "/dev/s3c_wifi_cmd" request 3 (no data): its result is the tilt angle.
inline const char *tiltNode() { return "/dev/s3c_wifi_cmd"; }
enum : unsigned long { TiltAngle = 3 };

} // namespace VelaAdc

#endif
