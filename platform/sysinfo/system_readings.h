#pragma once
// The machine's live readings, read from kernel files below a root folder ("/" on a running system, a
// fixture tree in tests). A reading that cannot be taken is an absent value, never an error.
//
// Where each reading comes from, next to the macOS source it stands in for:
//
// clang-format off
// reading              | macOS source                        | here (below the root)
// ---------------------|-------------------------------------|-----------------------------------------------
// CPU ticks per core   | host_processor_info, CPU load       | proc/stat "cpuN": user = user; nice = nice;
//                      |                                     | system = system + irq + softirq + steal; idle
//                      |                                     | = idle + iowait (guest time is already inside
//                      |                                     | user and nice)
// memory               | host_statistics64, VM info          | proc/meminfo: total = MemTotal; wired =
//                      |                                     | Unevictable + SUnreclaim + KernelStack +
//                      |                                     | PageTables; compressed = Zswap, else 0; app =
//                      |                                     | MemTotal - MemAvailable - wired - compressed,
//                      |                                     | never below 0; used = app + wired + compressed
// swap                 | sysctl vm.swapusage                 | proc/meminfo: total = SwapTotal, used =
//                      |                                     | SwapTotal - SwapFree
// memory pressure      | kern.memorystatus_vm_pressure_level | proc/pressure/memory "some avg10": under 10
//                      |                                     | normal, under 40 warning, else critical;
//                      |                                     | absent without pressure accounting
// boot time            | sysctl kern.boottime                | proc/stat "btime"
// disk space of a path | volume capacity resource values     | statvfs: total = all blocks, free = the blocks
//                      |                                     | available to unprivileged users
// internal battery     | IOPSCopyPowerSourcesInfo            | sys/class/power_supply: the first type
//                      |                                     | "Battery" whose scope is not "Device"; percent
//                      |                                     | = energy_now / energy_full, else charge_now /
//                      |                                     | charge_full, else capacity / 100, at most 1;
//                      |                                     | charging = status "Charging"; on AC = an
//                      |                                     | online "Mains" or "USB*" supply, or charging;
//                      |                                     | minutes = time_to_full_now or
//                      |                                     | time_to_empty_now, else worked out from the
//                      |                                     | energy (or charge) and the power (or current)
// network byte counts  | getifaddrs link statistics (32-bit) | proc/net/dev, 64-bit receive and transmit
//                      |                                     | bytes; skipped: lo, gif, stf, utun, awdl, llw,
//                      |                                     | bridge, veth, docker, br-, virbr, tun, tap, wg
// process listing      | proc_listallpids                    | the numeric folders of proc
// process CPU time     | proc_pid_rusage, Mach time base     | proc/<pid>/stat utime + stime, in clock ticks
//                      |                                     | (sysconf _SC_CLK_TCK)
// process name         | proc_name                           | the "(comm)" field of proc/<pid>/stat, the
//                      |                                     | same text as proc/<pid>/comm
// uptime for shares    | ProcessInfo.systemUptime            | CLOCK_MONOTONIC (stops while asleep, as the
//                      |                                     | CPU times do)
// GPU busy percent     | IOKit accelerator statistics        | sys/class/drm/card<N>/device/gpu_busy_percent
//                      | ("Device Utilization %")            | of the first card in numeric order with a value
//                      |                                     | from 0 to 100; connectors are skipped
// free memory pages    | host_statistics64, free page count  | proc/meminfo MemFree, in pages of the system's
//                      |                                     | page size
// load averages        | getloadavg                          | proc/loadavg, the first three figures
// disk bytes read      | IOBlockStorageDriver "Statistics"   | proc/diskstats sectors read × 512, of the
//                      |                                     | first device sys/block lists that is not a
//                      |                                     | loop, ram or zram device
// thermal state        | ProcessInfo.thermalState            | sys/class/thermal/thermal_zone*: the worst
//                      |                                     | zone against its trip points (critical or hot
//                      |                                     | → critical, passive → serious, active → fair)
// clang-format on

#include "platform/sysinfo/battery_metrics.h"
#include "platform/sysinfo/gpu_busy.h"
#include "platform/sysinfo/memory_metrics.h"
#include "platform/sysinfo/network_throughput.h"
#include "platform/sysinfo/proc_stat.h"
#include "platform/sysinfo/process_cpu_time.h"
#include "platform/sysinfo/self_test_readings.h"
#include "platform/sysinfo/volume_space.h"
