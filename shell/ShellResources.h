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
#define IDS_ERROR_SOME_SKIPPED 20050 // 12008

// ---- Confirmations and the error box
#define IDD_OVERWRITE 4094 // dialog and soft-key menu
#define IDD_DELETE 4095    // dialog and soft-key menu
#define IDI_CONFIRM_FILE 4037
#define IDI_CONFIRM_DELETE 4038
#define IDC_ICON_FIRST 4200
#define IDC_ICON_SECOND 4201
#define IDC_GO 4202
#define IDC_GO_ALL 4203
#define IDC_SKIP 4204
#define IDC_SKIP_ALL 4205
#define IDC_RESUME 4206
#define IDC_RESUME_ALL 4207
#define IDC_OVERWRITE_LABEL 4208
#define IDC_OVERWRITE_QUESTION 4209
#define IDC_TARGET_PATH 4211
#define IDC_TARGET_DETAILS 4213
#define IDC_SOURCE_PATH 4216
#define IDC_SOURCE_DETAILS 4219
#define IDC_DELETE_ICON 4222
#define IDC_DELETE_MESSAGE 4225
#define IDC_NO_RECYCLE 4227

#define IDS_OVERWRITE_READONLY 4230
#define IDS_DELETE_NONEMPTY 4231 // %s: the folder's path
#define IDS_DELETE_ROM 4232      // %s: the file's path
#define IDS_DELETE_READONLY 4233 // %s: the file's path
#define IDS_DELETE_FILE 4234     // %s: the file's path
#define IDS_DELETE_NOT_RECYCLABLE 4246 // %s: the file's path
#define IDS_OPERATION_FAILED 4235
#define IDS_ASK_CONTINUE 4236
#define IDS_SIZE_DATE 4237       // %s: size in KB with two decimals; %s: date and time
#define IDS_BUTTON_OK 4238       // the message boxes' buttons, 4238..4241
#define IDS_BUTTON_YES 4239
#define IDS_BUTTON_NO 4243
#define IDS_BUTTON_CANCEL 4244

// ---- Name dialogs
#define IDD_NAME 226
#define IDM_NAME 699
#define IDC_NAME_EDIT 4145
#define IDC_NAME_LABEL 4211
#define IDC_NAME_ICON 4200
#define IDS_NAME_EMPTY 4240
#define IDS_NAME_BAD_CHARACTERS 4241
#define IDS_MKDIR_FAILED 4242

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

// ---- The file operation engine
#define IDS_COPY_PREFIX 4312   // the name prefix of a copy made in the same folder
#define IDS_COPY_PREFIX_N 4320 // %d: the number of the copy (2, 3, ...)
#define IDS_TARGET_INSIDE_SOURCE 4400
#define IDS_SAME_NAME 4401
#define IDS_CAPTION_COPY 4402
#define IDS_CAPTION_MOVE 4403
#define IDS_CAPTION_DELETE 4404
#define IDS_CAPTION_ENCRYPT 4405
#define IDS_CAPTION_DECRYPT 4406
#define IDS_CAPTION_SEND_OBEX 4407
#define IDS_CAPTION_SEND_BLUETOOTH 4408
#define IDS_CAPTION_RESTORE 4409
#define IDS_LABEL_FROM 4410
#define IDS_LABEL_TO 4411
#define IDS_LABEL_DELETE 4412
#define IDS_LABEL_ENCRYPT 4413
#define IDS_LABEL_DECRYPT 4414
#define IDS_LABEL_DEVICE 4415
#define IDS_LABEL_FILE 4416
#define IDS_PATH_NOT_FOUND 4417     // %s: the file's name
#define IDS_CANNOT_COPY 4418        // %s: the file's name
#define IDS_CANNOT_MOVE 4419        // %s: the file's name
#define IDS_CANNOT_DELETE_FILE 4420 // %s: the file's name
#define IDS_CANNOT_DELETE_FOLDER 4421 // %s: the folder's name
#define IDS_CANNOT_OVERWRITE 4422   // %s: the file's name
#define IDS_WARNING 4423
#define IDS_OVERWRITE_ROM 4424      // %s: the path of a file in ROM
#define IDS_CANNOT_ENCRYPT 4425     // %s: the file's name
#define IDS_CANNOT_DECRYPT 4426     // %s: the file's name
#define IDS_CRYPT_MISSING 4427
#define IDS_CRYPT_TITLE 4428
#define IDS_CRYPT_DONE_ENCRYPT 4429 // %d: files encrypted
#define IDS_CRYPT_DONE_DECRYPT 4430 // %d: files decrypted
#define IDS_CRYPT_SKIPPED_ENCRYPT 4431 // %d: files that were encrypted already
#define IDS_CRYPT_SKIPPED_DECRYPT 4432 // %d: files skipped (not encrypted)

// ---- The recycle bin
#define IDD_RECYCLE_OPTIONS 4111 // the options page
#define IDC_RECYCLE_LABEL 4195
#define IDC_RECYCLE_EMPTY 4196
#define IDC_RECYCLE_DISABLE 4197
#define IDC_RECYCLE_PERCENT 4198
#define IDC_RECYCLE_SLIDER 4199
#define IDS_RECYCLE_PERCENT 4450   // %d: the percentage of each volume the bin may hold
#define IDS_RECYCLE_NO_ORIGIN 4451 // why a recycled file cannot go back
#define IDS_RECYCLE_EMPTY_QUESTION 4482
#define IDS_RECYCLE_BIN_BUSY 4452  // the text of kErrRecycleBinBusy
#define IDS_RECYCLE_BIN_INDEX 4453 // the text of kErrRecycleBinIndex

// ---- The touch list control
#define IDS_TOUCHLIST_NO_MATCHES 4500       // %s: the filter text that matches no item
#define IDS_TOUCHLIST_SIZE_GB 4501          // %d: whole gigabytes; the unit on a second line
#define IDS_TOUCHLIST_SIZE_MB 4502          // %d: whole megabytes
#define IDS_TOUCHLIST_SIZE_MB_FRACTION 4503 // %.1f: megabytes with one decimal
#define IDS_TOUCHLIST_SIZE_KB 4504          // %d: whole kilobytes
#define IDS_TOUCHLIST_SIZE_BYTES 4505       // %d: bytes
#define IDS_TOUCHLIST_SIZE_KB_FRACTION 4506 // %.1f: kilobytes with one decimal
#define IDS_TOUCHLIST_TIME 4507             // %02d:%02d: hours and minutes
#define IDS_TOUCHLIST_YEAR 4508             // %4d: the year
#define IDS_TOUCHLIST_MONTH_DAY 4509        // date picture (GetDateFormat): month and day
#define IDS_TOUCHLIST_WEEKDAY 4510          // date picture: the weekday
#define IDS_TOUCHLIST_MONTH 4511            // date picture: the month
