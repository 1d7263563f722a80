// Every text that hostdisk-image shows, in one place. It is our own tool: its texts are
// English, messages go to standard error and results to standard output.
#pragma once

namespace image_text {

inline constexpr char version[] = "hostdisk-image 2.0.0\n";

// ---- the program as a whole ----
inline constexpr char usage[] =
    "Usage: hostdisk-image COMMAND [ARGUMENTS]\n"
    "       hostdisk-image --help | --version\n"
    "\n"
    "Makes and inspects IBM exchange diskette images (D88 or IMD) for hostdisk.\n"
    "\n"
    "Commands:\n";
inline constexpr char command_line[] = "  %-10s %s\n";  // name, summary
inline constexpr char usage_end[] =
    "\n"
    "Run 'hostdisk-image COMMAND --help' for the arguments of a command.\n"
    "Exit codes: 0 done, 1 failed, 2 usage error.\n";
inline constexpr char no_command[] = "hostdisk-image: no command given\n";
inline constexpr char unknown_command[] = "hostdisk-image: unknown command '%s'\n";
inline constexpr char try_help[] = "Try 'hostdisk-image --help'.\n";
inline constexpr char try_command_help[] = "Try 'hostdisk-image %s --help'.\n";  // the command

// ---- usage errors of a command (the command's name comes first) ----
inline constexpr char unknown_option[] = "hostdisk-image %s: unknown option '%s'\n";
inline constexpr char missing_value[] = "hostdisk-image %s: option '%s' needs a value\n";
inline constexpr char bad_value[] = "hostdisk-image %s: invalid value '%s' for %s (%s)\n";
inline constexpr char missing_image[] = "hostdisk-image %s: no IMAGE given\n";
inline constexpr char extra_argument[] = "hostdisk-image %s: unexpected argument '%s'\n";

// ---- create ----
inline constexpr char create_summary[] = "make a new, formatted blank diskette image";
inline constexpr char create_usage[] =
    "Usage: hostdisk-image create IMAGE [--sector-size 256|512|1024]\n"
    "                             [--extension-cylinders 0-3] [--format d88|imd] [--force]\n"
    "\n"
    "Makes a new blank diskette image: every track physically formatted in the IBM exchange\n"
    "layout, and the label area (ERMAP, VOL1, free data set labels DATA08 ...) written the\n"
    "way hostdisk /F writes it. The diskette is ready for hostdisk.\n"
    "\n"
    "  --sector-size N           bytes per data sector: 256 (default), 512 or 1024\n"
    "  --extension-cylinders X   label extension cylinders, 0 (default) to 3;\n"
    "                            only with 256-byte sectors\n"
    "  --format d88|imd          image format; default: from the name's extension\n"
    "                            (.d88 .d77 .88d: D88, .imd: IMD), else D88\n"
    "  --force                   replace IMAGE if it exists\n";
inline constexpr char sector_size_values[] = "256, 512 or 1024";
inline constexpr char extension_values[] = "0 to 3";
inline constexpr char format_values[] = "d88 or imd";
inline constexpr char extensions_need_256[] =
    "hostdisk-image create: label extension cylinders need 256-byte sectors "
    "(--sector-size 256)\n";
inline constexpr char image_exists[] =
    "hostdisk-image create: %s already exists (use --force to replace it)\n";
inline constexpr char cannot_create[] = "hostdisk-image create: cannot create %s: %s\n";
inline constexpr char no_free_drive[] =
    "hostdisk-image create: every drive letter A to P is bound; unset one HOSTDISK_ variable\n";
inline constexpr char label_area_failed[] =
    "hostdisk-image create: the label area of %s could not be written\n";
// path, format, sector size, extension cylinders, free labels
inline constexpr char created[] =
    "%s: %s image, %d-byte data sectors, %d label extension cylinders, %d free labels\n";

}  // namespace image_text
