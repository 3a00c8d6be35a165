// What the application puts behind its project managers: its frame effects,
// the media reader for media files, and, once for the process, the quiz
// window of the compositor and callout pictures read through the data cipher.
#pragma once

class CQorProjManager;
class CFrameEffects;

// The effects object must outlive the manager (own it beside the manager,
// declared before it).
void InstallApplicationServices(CQorProjManager& manager, CFrameEffects& effects);
