/*
 * Holds the interface texts and the nouns for counted items that are compiled into the program,
 * and looks them up by enum value. Keys and languages serve directly as array positions, so the
 * tables must follow the order of the enums. builtInString goes from the key to a row and from the
 * language to a text in it; itemsNoun goes from the language to a row and searches that by plural
 * category. Both step down to a more general text when the wanted one is empty, so a missing
 * translation still gives something readable.
 */
#include "app/core/language/built_in_strings.h"

namespace novra {

namespace {

// One row of the table below. The views point at string literals, which live as long as the
// program, so the table can be constexpr and rawValue can hand out a name without copying it.
struct BuiltInEntry {
    // Also the last resort of builtInString, so a row needs it even when its texts are all filled
    // in.
    std::string_view name;
    // Indexed by language in declaration order (en, zh-Hans, zh-Hant, ja, ko, de, fr, es, pt-BR, it, ru,
    // nl, tr, ar, hi); an empty text means the language has none.
    std::array<std::string_view, kAllAppLanguages.size()> texts;
};

// Row i belongs to the key whose value is i, and only the order ties them together: a key inserted
// in the middle of the enum needs its row at the same place, or the keys after it get a
// neighbour's texts. Texts are found the same way: navPhotos in Dutch is position 11 of its row,
// "Foto’s". Adjacent literals join into one text, so a comma lost between two languages merges
// them and shifts the later ones forward, while the row still compiles with its last text empty.
constexpr std::array<BuiltInEntry, kBuiltInStringKeyCount> kBuiltInTable{{
    {"appTagline",
     {"Safe cleanup for your computer", "安全清理你的电脑", "安全清理你的電腦",
      "コンピュータを安全にクリーンアップ", "컴퓨터를 위한 안전한 정리",
      "Sicheres Aufräumen für deinen Computer", "Un nettoyage sûr pour votre ordinateur",
      "Limpieza segura para tu ordenador", "Limpeza segura para o seu computador",
      "Pulizia sicura per il tuo computer", "Безопасная очистка вашего компьютера",
      "Veilig opschonen voor je computer", "Bilgisayarınız için güvenli temizlik", "تنظيف آمن لحاسوبك",
      "आपके कंप्यूटर के लिए सुरक्षित सफ़ाई"}},
    {"navClean",
     {"Clean", "清理", "清理", "クリーンアップ", "정리", "Bereinigen", "Nettoyer", "Limpiar", "Limpar",
      "Pulisci", "Очистка", "Opschonen", "Temizle", "تنظيف", "सफ़ाई"}},
    {"navApplications",
     {"Apps", "应用", "App", "アプリ", "앱", "Apps", "Apps", "Apps", "Apps", "App", "Приложения", "Apps",
      "Uygulamalar", "التطبيقات", "ऐप्स"}},
    {"navAnalyze",
     {"Analyze", "分析", "分析", "分析", "분석", "Analysieren", "Analyser", "Analizar", "Analisar",
      "Analizza", "Анализ", "Analyseren", "Analiz", "تحليل", "विश्लेषण"}},
    {"navProjects",
     {"Projects", "项目", "專案", "プロジェクト", "프로젝트", "Projekte", "Projets", "Proyectos", "Projetos",
      "Progetti", "Проекты", "Projecten", "Projeler", "المشاريع", "प्रोजेक्ट"}},
    {"navDuplicates",
     {"Duplicates", "重复项", "重複項目", "重複", "중복 항목", "Duplikate", "Doublons", "Duplicados",
      "Duplicatas", "Duplicati", "Дубликаты", "Duplicaten", "Kopyalar", "المكررات", "डुप्लिकेट"}},
    {"navAIData",
     {"AI Data", "AI 数据", "AI 資料", "AI データ", "AI 데이터", "KI-Daten", "Données IA", "Datos de IA",
      "Dados de IA", "Dati IA", "Данные ИИ", "AI-gegevens", "Yapay Zekâ Verileri", "بيانات الذكاء الاصطناعي",
      "AI डेटा"}},
    {"navActivity",
     {"Activity", "活动", "活動", "アクティビティ", "활동", "Aktivität", "Activité", "Actividad", "Atividade",
      "Attività", "Активность", "Activiteit", "Etkinlik", "النشاط", "गतिविधि"}},
    {"navPhotos",
     {"Photos", "照片", "照片", "写真", "사진", "Fotos", "Photos", "Fotos", "Fotos", "Foto", "Фото", "Foto’s",
      "Fotoğraflar", "الصور", "फ़ोटो"}},
    {"navMore",
     {"More", "更多", "更多", "その他", "더 보기", "Mehr", "Plus", "Más", "Mais", "Altro", "Ещё", "Meer",
      "Daha Fazla", "المزيد", "अधिक"}},
    {"actionPreview",
     {"See Preview", "查看预览", "查看預覽", "プレビューを表示", "미리보기 보기", "Vorschau ansehen",
      "Voir l’aperçu", "Ver previsualización", "Ver pré-visualização", "Mostra anteprima", "Предпросмотр",
      "Bekijk voorvertoning", "Önizlemeyi Gör", "عرض المعاينة", "प्रीव्यू देखें"}},
    {"actionMoveToTrash",
     {"Move to Trash", "移到废纸篓", "移到垃圾桶", "ゴミ箱に入れる", "휴지통으로 이동", "In den Papierkorb",
      "Placer dans la corbeille", "Mover a la Papelera", "Mover para a Lixeira", "Sposta nel Cestino",
      "Переместить в Корзину", "Naar prullenmand", "Çöp Kutusu’na taşı", "النقل إلى المهملات",
      "ट्रैश में ले जाएँ"}},
    {"actionCancel",
     {"Cancel", "取消", "取消", "キャンセル", "취소", "Abbrechen", "Annuler", "Cancelar", "Cancelar",
      "Annulla", "Отменить", "Annuleer", "Vazgeç", "إلغاء", "रद्द करें"}},
    {"actionRefresh",
     {"Refresh", "刷新", "重新整理", "更新", "새로 고침", "Aktualisieren", "Actualiser", "Actualizar",
      "Atualizar", "Aggiorna", "Обновить", "Vernieuw", "Yenile", "تحديث", "रीफ़्रेश करें"}},
    {"actionChooseFolder",
     {"Choose Folder…", "选择文件夹…", "選擇檔案夾…", "フォルダを選択…", "폴더 선택…", "Ordner auswählen …",
      "Choisir un dossier…", "Elegir carpeta…", "Escolher pasta…", "Scegli cartella…", "Выбрать папку…",
      "Kies map…", "Klasör Seç…", "اختيار مجلد…", "फ़ोल्डर चुनें…"}},
    {"actionNewScan",
     {"New Scan", "重新扫描", "重新掃描", "新規スキャン", "새로 스캔", "Neuer Scan", "Nouvelle analyse",
      "Nuevo análisis", "Nova análise", "Nuova scansione", "Новое сканирование", "Nieuwe scan", "Yeni Tarama",
      "فحص جديد", "नया स्कैन"}},
    {"actionRemove",
     {"Remove", "移除", "移除", "削除", "제거", "Entfernen", "Supprimer", "Eliminar", "Remover", "Rimuovi",
      "Удалить", "Verwijder", "Kaldır", "إزالة", "हटाएँ"}},
    {"actionStop",
     {"Stop", "停止", "停止", "停止", "중지", "Stoppen", "Arrêter", "Detener", "Parar", "Interrompi",
      "Остановить", "Stop", "Durdur", "إيقاف", "रोकें"}},
    {"stateLoading",
     {"Loading…", "正在载入…", "正在載入…", "読み込み中…", "로드 중…", "Wird geladen …", "Chargement…",
      "Cargando…", "Carregando…", "Caricamento…", "Загрузка…", "Laden…", "Yükleniyor…", "جارٍ التحميل…",
      "लोड हो रहा है…"}},
    {"stateScanning",
     {"Scanning…", "正在扫描…", "正在掃描…", "スキャン中…", "스캔 중…", "Wird gescannt …",
      "Analyse en cours…", "Analizando…", "Analisando…", "Scansione in corso…", "Сканирование…", "Scannen…",
      "Taranıyor…", "جارٍ الفحص…", "स्कैन हो रहा है…"}},
    {"stateNothingFound",
     {"Nothing found", "未找到任何内容", "找不到任何項目", "何も見つかりませんでした", "찾은 항목 없음",
      "Nichts gefunden", "Aucun résultat", "No se ha encontrado nada", "Nada encontrado", "Nessun risultato",
      "Ничего не найдено", "Niets gevonden", "Hiçbir şey bulunamadı", "لم يُعثر على شيء", "कुछ नहीं मिला"}},
    {"stateUnavailable",
     {"Unavailable", "不可用", "無法使用", "利用できません", "사용할 수 없음", "Nicht verfügbar",
      "Indisponible", "No disponible", "Indisponível", "Non disponibile", "Недоступно", "Niet beschikbaar",
      "Kullanılamıyor", "غير متاح", "अनुपलब्ध"}},
    {"labelFreeSpace",
     {"Free space", "可用空间", "可用空間", "空き容量", "여유 공간", "Freier Speicher", "Espace libre",
      "Espacio libre", "Espaço livre", "Spazio libero", "Свободно", "Vrije ruimte", "Boş alan",
      "المساحة المتاحة", "ख़ाली स्पेस"}},
    {"labelRecoverable",
     {"Recoverable", "可回收", "可回收", "解放可能", "확보 가능", "Freigebbar", "Récupérable", "Recuperable",
      "Recuperável", "Recuperabile", "Можно освободить", "Vrij te maken", "Kazanılabilir", "قابلة للاسترداد",
      "ख़ाली करने योग्य"}},
    {"trashConfirmBody",
     {"Items go to the Trash and can be restored. Nothing is deleted permanently.",
      "项目会移到废纸篓，并且可以恢复。不会永久删除任何内容。",
      "項目會移到垃圾桶，並且可以復原。不會永久刪除任何內容。",
      "項目はゴミ箱に移動され、元に戻すことができます。完全に削除されるものはありません。",
      "항목은 휴지통으로 이동되며 복원할 수 있습니다. 영구적으로 삭제되는 항목은 없습니다.",
      "Objekte werden in den Papierkorb gelegt und können wiederhergestellt werden. Nichts wird endgültig "
      "gelöscht.",
      "Les éléments sont placés dans la corbeille et peuvent être restaurés. Rien n’est supprimé "
      "définitivement.",
      "Los elementos van a la Papelera y se pueden restaurar. No se elimina nada de forma permanente.",
      "Os itens vão para a Lixeira e podem ser restaurados. Nada é apagado permanentemente.",
      "Gli elementi vengono spostati nel Cestino e possono essere ripristinati. Nulla viene eliminato "
      "definitivamente.",
      "Объекты перемещаются в Корзину, и их можно восстановить. Ничего не удаляется безвозвратно.",
      "Onderdelen gaan naar de prullenmand en kunnen worden teruggezet. Er wordt niets definitief "
      "verwijderd.",
      "Öğeler Çöp Kutusu’na gider ve geri yüklenebilir. Hiçbir şey kalıcı olarak silinmez.",
      "تُنقل العناصر إلى المهملات ويمكن استعادتها. لا يُحذف أي شيء نهائيًا.",
      "आइटम ट्रैश में जाते हैं और उन्हें रीस्टोर किया जा सकता है। कुछ भी स्थायी रूप से डिलीट नहीं होता।"}},
    {"settingsPermissions",
     {"Permissions", "权限", "權限", "権限", "권한", "Berechtigungen", "Autorisations", "Permisos",
      "Permissões", "Permessi", "Разрешения", "Machtigingen", "İzinler", "الأذونات", "अनुमतियाँ"}},
    {"settingsExceptions",
     {"Exceptions", "例外", "例外項目", "例外", "예외", "Ausnahmen", "Exceptions", "Excepciones", "Exceções",
      "Eccezioni", "Исключения", "Uitzonderingen", "İstisnalar", "الاستثناءات", "अपवाद"}},
    {"settingsLanguage",
     {"Language", "语言", "語言", "言語", "언어", "Sprache", "Langue", "Idioma", "Idioma", "Lingua", "Язык",
      "Taal", "Dil", "اللغة", "भाषा"}},
    {"languageSystemDefault",
     {"System default", "系统默认", "系統預設", "システムのデフォルト", "시스템 기본값", "Systemstandard",
      "Langue du système", "Predeterminado del sistema", "Padrão do sistema", "Predefinita di sistema",
      "Как в системе", "Systeemstandaard", "Sistem varsayılanı", "لغة النظام الافتراضية", "सिस्टम डिफ़ॉल्ट"}},
    {"languageTitle",
     {"App language", "应用语言", "App 語言", "アプリの言語", "앱 언어", "App-Sprache", "Langue de l’app",
      "Idioma de la app", "Idioma do app", "Lingua dell’app", "Язык приложения", "Apptaal", "Uygulama dili",
      "لغة التطبيق", "ऐप की भाषा"}},
    {"languageNote",
     {"The Novra interface follows your system language. Choose another to override it — the change applies "
      "immediately.",
      "Novra 界面会跟随你的系统语言。选择其他语言即可覆盖——更改会立即生效。",
      "Novra 介面會跟隨你的系統語言。選擇其他語言即可覆寫此設定——變更會立即生效。",
      "Novra "
      "のインターフェイスはシステムの言語に従います。別の言語を選択すると上書きされ、変更はすぐに反映されます"
      "。",
      "Novra 인터페이스는 시스템 언어를 따릅니다. 다른 언어를 선택하면 시스템 언어 대신 사용되며, 변경 "
      "사항은 즉시 적용됩니다.",
      "Die Oberfläche von Novra folgt deiner Systemsprache. Wähle eine andere, um sie zu ersetzen – die "
      "Änderung gilt sofort.",
      "L’interface de Novra suit la langue de votre système. Choisissez-en une autre pour la remplacer — la "
      "modification s’applique immédiatement.",
      "La interfaz de Novra sigue el idioma del sistema. Elige otro para sustituirlo: el cambio se aplica al "
      "instante.",
      "A interface do Novra segue o idioma do sistema. Escolha outro para substituí-lo — a alteração é "
      "aplicada imediatamente.",
      "L’interfaccia di Novra segue la lingua di sistema. Scegline un’altra per sostituirla — la modifica ha "
      "effetto subito.",
      "Интерфейс Novra следует языку системы. Выберите другой язык, чтобы заменить его, — изменение "
      "применяется сразу.",
      "De interface van Novra volgt je systeemtaal. Kies een andere taal om deze te vervangen — de wijziging "
      "gaat direct in.",
      "Novra arayüzü sistem dilinizi izler. Bunu geçersiz kılmak için başka bir dil seçin — değişiklik hemen "
      "uygulanır.",
      "تتبع واجهة Novra لغة النظام. اختر لغة أخرى لتحل محلها — يُطبَّق التغيير فورًا.",
      "Novra इंटरफ़ेस आपके सिस्टम की भाषा का पालन करता है। इसकी जगह कोई दूसरी भाषा चुनें — बदलाव तुरंत लागू होता है।"}},
}};

// One noun form of a language. Each row of kItemsNouns has six slots, and those a language leaves
// out are value-initialized: an empty noun with the category whose value is 0. Slots are matched
// by category, so their order within a row is free, but the rows must stay in language order; the
// language names beside them are comments that the compiler does not check.
struct NounEntry {
    PluralCategory category;
    std::string_view noun;
};

// Each language lists only the categories its grammar uses.
constexpr std::array<std::array<NounEntry, 6>, kAllAppLanguages.size()> kItemsNouns{{
    /* en */ {{{PluralCategory::one, "item"}, {PluralCategory::other, "items"}}},
    /* zh-Hans */ {{{PluralCategory::other, "项"}}},
    /* zh-Hant */ {{{PluralCategory::other, "項"}}},
    /* ja */ {{{PluralCategory::other, "項目"}}},
    /* ko */ {{{PluralCategory::other, "개 항목"}}},
    /* de */ {{{PluralCategory::one, "Objekt"}, {PluralCategory::other, "Objekte"}}},
    /* fr */ {{{PluralCategory::one, "élément"}, {PluralCategory::other, "éléments"}}},
    /* es */ {{{PluralCategory::one, "elemento"}, {PluralCategory::other, "elementos"}}},
    /* pt-BR */ {{{PluralCategory::one, "item"}, {PluralCategory::other, "itens"}}},
    /* it */ {{{PluralCategory::one, "elemento"}, {PluralCategory::other, "elementi"}}},
    /* ru */
    {{{PluralCategory::one, "элемент"},
      {PluralCategory::few, "элемента"},
      {PluralCategory::many, "элементов"},
      {PluralCategory::other, "элемента"}}},
    /* nl */ {{{PluralCategory::one, "item"}, {PluralCategory::other, "items"}}},
    /* tr */ {{{PluralCategory::other, "öğe"}}},
    /* ar */
    {{{PluralCategory::zero, "عنصر"},
      {PluralCategory::one, "عنصر"},
      {PluralCategory::two, "عنصران"},
      {PluralCategory::few, "عناصر"},
      {PluralCategory::many, "عنصرًا"},
      {PluralCategory::other, "عنصر"}}},
    /* hi */ {{{PluralCategory::one, "आइटम"}, {PluralCategory::other, "आइटम"}}},
}};

// Gives the position of a language both in a row of texts and in kItemsNouns. No range is checked,
// so the argument must be one of the declared languages.
std::size_t indexOf(AppLanguage language) { return static_cast<std::size_t>(language); }

// Looks for exactly this category and returns an empty view when the language does not list it;
// falling back is left to itemsNoun. In Russian, few gives "элемента" and many gives "элементов";
// in Japanese, one gives an empty view because only other is listed.
std::string_view nounFor(AppLanguage language, PluralCategory category) {
    for (const NounEntry& entry : kItemsNouns[indexOf(language)]) {
        // An unused slot holds a category too, the one with value 0, so comparing categories alone
        // could take such a slot for a listed form.
        if (!entry.noun.empty() && entry.category == category) return entry.noun;
    }
    return {};
}

}  // namespace

// The keys are made from their numbers instead of being listed by name, so a new key appears here
// as soon as the count includes it. This relies on the enum values running from 0 to the count
// minus one: a gap would put a value into the list that names no key and leave the last key out.
const std::array<BuiltInStringKey, kBuiltInStringKeyCount>& allBuiltInStringKeys() {
    // Filled by the lambda on the first call and kept from then on. The language makes this
    // initialization thread-safe, and the returned reference stays valid for later callers.
    static const auto keys = [] {
        std::array<BuiltInStringKey, kBuiltInStringKeyCount> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<BuiltInStringKey>(i);
        return all;
    }();
    return keys;
}

std::string_view rawValue(BuiltInStringKey key) { return kBuiltInTable[static_cast<std::size_t>(key)].name; }

std::string builtInString(BuiltInStringKey key, AppLanguage language) {
    const BuiltInEntry& entry = kBuiltInTable[static_cast<std::size_t>(key)];
    // In order of preference: the wanted language, then English. An empty text counts as missing.
    // When English itself is asked for, both candidates are the same text, so an empty one leads
    // straight to the key's name.
    for (std::string_view text : {entry.texts[indexOf(language)], entry.texts[indexOf(AppLanguage::en)]}) {
        if (!text.empty()) return std::string(text);
    }
    // With no text in either language the caller gets the key's name, such as "navMore", which
    // points to the row that needs filling.
    return std::string(entry.name);
}

// The caller must already have worked out which category a number has in this language; no number
// is seen here, and the noun comes back without one. In French, one gives "élément", while many is
// not listed, falls back to other and gives "éléments".
std::string itemsNoun(AppLanguage language, PluralCategory category) {
    // Every row lists other, which makes it a dependable fallback and the one form a new language
    // must bring. Turkish lists nothing else, so each category ends at "öğe" there.
    for (std::string_view noun : {nounFor(language, category), nounFor(language, PluralCategory::other)}) {
        if (!noun.empty()) return std::string(noun);
    }
    // Reached only when a language has neither the wanted form nor other, as would happen if it
    // joined the enum without a row in kItemsNouns.
    return "item";
}

}  // namespace novra
