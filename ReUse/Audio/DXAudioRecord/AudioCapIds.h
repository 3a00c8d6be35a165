// Resource ids of the voice-recording dialog: its template, controls and
// texts. The dialog's module owns them; the program's resource script, which
// holds the template and the texts, takes them from here.
#pragma once

#define IDD_AUDIOCAP            265
#define IDC_AUDIOCAP_PLAY       1001
#define IDC_AUDIOCAP_PAUSE      1002
#define IDC_AUDIOCAP_STOP       1003
#define IDC_AUDIOCAP_RECORD     1004
#define IDC_AUDIOCAP_AUDITION   1005
#define IDC_AUDIOCAP_WRITEFILE  1006
#define IDC_AUDIOCAP_OUTPUT     1008
#define IDC_AUDIOCAP_DEVICES    1009
#define IDC_AUDIOCAP_SOURCES    1011
#define IDC_AUDIOCAP_FILTERS    1012
#define IDC_AUDIOCAP_PROPERTIES 1025
#define IDC_AUDIOCAP_MONO       1026
#define IDC_AUDIOCAP_STEREO     1027
#define IDC_AUDIOCAP_BITS8      1028
#define IDC_AUDIOCAP_BITS16     1029
#define IDC_AUDIOCAP_RATE11     1030
#define IDC_AUDIOCAP_PINSIN     1031
#define IDC_AUDIOCAP_RATE22     1032
#define IDC_AUDIOCAP_RATE44     1033
#define IDC_AUDIOCAP_PINSOUT    1034
#define IDC_AUDIOCAP_PROGRESS   1035
#define IDC_AUDIOCAP_BROWSE     1038
#define IDC_AUDIOCAP_FILEPATH   1191
#define IDS_RECORDING_FAILED    246
#define IDS_REMOVE_RECORDING    249
#define IDS_END_OF_RECORDING    250
