// Resource identifiers of the archive module, shared by the built-in (English) resources and the
// language modules in lang/.
#pragma once

#define IDS_COLUMN_NAME 100
#define IDS_COLUMN_SIZE 101
#define IDS_COLUMN_DATE 102
#define IDS_SORT_SHORT_NAME 110
#define IDS_SORT_SHORT_SIZE 111
#define IDS_SORT_SHORT_DATE 112
#define IDS_SORT_LONG_NAME 120
#define IDS_SORT_LONG_SIZE 121
#define IDS_SORT_LONG_DATE 122
#define IDS_COPYING_UNCHANGED 130
#define IDS_ZIP_ARCHIVE 131
#define IDS_ENTER_PASSWORD 140
#define IDS_REENTER_PASSWORD 141
#define IDS_PASSWORD_REQUIRED 142
#define IDS_ERROR_TITLE 143
#define IDS_BUTTON_OK 144

#define IDD_ENTER_PASSWORD 200
#define IDC_PASSWORD_PROMPT 201
#define IDC_PASSWORD 202
#define IDC_REMEMBER_PASSWORD 203
#define IDM_ENTER_PASSWORD 210
