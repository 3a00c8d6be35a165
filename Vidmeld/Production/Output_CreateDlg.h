// The output wizard's last step: the page that creates the output from the
// wizard's settings with its producer.
#pragma once

#include "ReUse/kvtTimeline/AVPlayer.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CAVProducer;

class COutput_CreateDlg : public CBaseSkinDlg {
public:
    explicit COutput_CreateDlg(CWnd* parent = nullptr);

    OutputSettings* m_pSettings = nullptr;
    CAVProducer* m_pProducer = nullptr;
};
