// Resource ids of the shell library (strings, dialogs, menus). The language modules use the same ids.
#pragma once

#define IDS_RENAME 30005
#define IDS_NEW_FOLDER 30008
#define IDS_ENCRYPT 30009
#define IDS_DECRYPT 30010
#define IDS_MAP_DRIVE 30011
#define IDS_DISCONNECT_DRIVE 30012
#define IDS_COMPRESS 30020
#define IDS_EXTRACT_TO 30021
#define IDS_ARCHIVE_COMMENT 30022
#define IDS_TEST_ARCHIVE 30023
#define IDS_FORMAT_CARD 30024
#define IDS_RESTORE 30030
#define IDS_EMPTY_RECYCLE_BIN 30031

#define IDS_COLUMN_NAME 4315
#define IDS_COLUMN_SIZE 4316
#define IDS_COLUMN_DATE 4317
#define IDS_COLUMN_ATTRIBUTES 4318
#define IDS_MY_DEVICE 4321
#define IDS_MY_NETWORK 4322
#define IDS_ENCRYPT_MENU 4347
#define IDS_SORT_SHORT_FIRST 4355 // 4355..4359: by name, size, date, attributes, type
#define IDS_SORT_LONG_FIRST 4360  // 4360..4364
#define IDS_RECYCLE_BIN 4479
#define IDS_NETWORK_UNAVAILABLE 4487
#define IDS_NOT_SUPPORTED 4493

#define IDS_ERROR_FIRST 20000  // 20000..20048: error texts of VShellGetErrorString
#define IDS_ERROR_UNKNOWN 20049

// ---- The progress window
#define IDD_PROGRESS 244
#define IDC_PROGRESS_CAPTION 245
#define IDC_PROGRESS_SOURCE 246
#define IDC_PROGRESS_TARGET 247
#define IDC_PROGRESS_MAIN 248
#define IDC_PROGRESS_FILE 249
#define IDC_PROGRESS_SPEED 250
#define IDB_PROGRESS_BANNER 4017
#define IDS_PROGRESS_REMAINING 4245 // %s: the remaining time ("59s", "2m", "2h")
