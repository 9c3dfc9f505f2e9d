#include "app/Programm.h"

#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/platform_ui.h"
#include "data/udm418.h"

TProgramm::TProgramm()
    : m_fenster(std::make_unique<TFoMainErfassung>()),
      m_datenmodul(std::make_unique<TDM418>(DatenbankZugangLesen())) {
    OberflaecheEinrichten();
    DM418 = m_datenmodul.get();
    m_datenmodulBereit = m_datenmodul->DataModuleCreate();
    // A stop request while the start-up showed a message box ends the program here.
    if (Programmende) return;
    m_fenster->DatenmodulVerbunden();
    m_fenster->show();
    m_gestartet = true;
}

TProgramm::~TProgramm() {
    m_datenmodul->DataModuleDestroy();
    DM418 = nullptr;
    m_datenmodul.reset();
    m_fenster.reset();
}
