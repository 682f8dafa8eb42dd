#pragma once
// What the lobby calls on the tournament manager (Global::raceMgr) before the tournaments are part of
// the client. The field stays empty until then; callers go through callMgr.
class RaceManagerInterface {
public:
    virtual ~RaceManagerInterface() = default;
    // The open tournament lobby (m_racelobbywnd) closes itself: tournament mode off, the bottom bar
    // back, the lobby refreshed. Nothing when it is not open.
    virtual void closeRaceLobby() = 0;
};
