// Resource identifiers of the archive module.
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
