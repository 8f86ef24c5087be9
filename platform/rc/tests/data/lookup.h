/* lookup.h: ids of the resources of the lookup test module. */
#define IDS_LOWEST 0
#define IDS_TITLE 1000
#define IDS_CP437 1001
#define IDS_EMPTY 1002
#define IDS_LONG 1003
#define IDS_HIGHEST 65535
#define IDB_ONEBIT 1024
#define IDD_TEST 1000
