import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Modal } from "../../components/ui";
import { useDebounced } from "../../components/list";
import { formatDateShort } from "../../lib/format";
import { isMac, renderKeys } from "../../lib/platform";
import { useAppState } from "../../state/appState";
import { NAV, filterPalette } from "./nav";

interface Item {
  id: string;
  label: string;
  section: string;
  hint?: string;
  run: () => void;
}

export { renderKeys };

// Mounted only while open: its list of every screen and action is translated at each mount.
export function CommandPalette() {
  const open = useAppState((s) => s.commandOpen);
  return open ? <PaletteDialog /> : null;
}

function PaletteDialog() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const open = useAppState((s) => s.commandOpen);
  const setOpen = useAppState((s) => s.setCommandOpen);
  const theme = useAppState((s) => s.theme);
  const setTheme = useAppState((s) => s.setTheme);
  const companyId = useAppState((s) => s.activeCompanyId);
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) return;
    setQuery("");
    setSelected(0);
    const id = setTimeout(() => input.current?.focus(), 10);
    return () => clearTimeout(id);
  }, [open]);

  const recent = useQuery<any>({
    queryKey: ["invoices", "palette", companyId],
    queryFn: () => api.invoices.list({ companyId, page: { offset: 0, limit: 5 } }),
    enabled: open && !!companyId,
    retry: false,
  });

  // The top bar promises contacts and products too: both searched by what is typed.
  const needle = useDebounced(query, 200);
  const contacts = useQuery<{ id: string; legalName: string; cui: string | null }[]>({
    queryKey: ["contacts", companyId, "palette", needle],
    queryFn: () => api.contacts.search(needle, companyId),
    enabled: open && !!companyId && needle.length >= 2,
    retry: false,
  });
  // An invoice is found by its number as well as among the recent ones.
  const invoices = useQuery<{ items?: { id: string; fullNumber?: string; issueDate?: string }[] }>({
    queryKey: ["invoices", "palette", companyId, needle],
    queryFn: () => api.invoices.list({ companyId, query: needle, page: { offset: 0, limit: 5 } }),
    enabled: open && !!companyId && needle.length >= 2,
    retry: false,
  });
  const products = useQuery<{ id: string; name: string; code: string | null }[]>({
    queryKey: ["products", companyId, "palette", needle],
    queryFn: () => api.products.search(companyId, needle),
    enabled: open && !!companyId && needle.length >= 2,
    retry: false,
  });

  const close = () => {
    setOpen(false);
    setQuery("");
    setSelected(0);
  };
  const go = (to: string) => () => void navigate({ to });

  const items = useMemo<Item[]>(() => {
    const recentSec = t("shell.palette.sections.recent");
    const nav = t("shell.palette.sections.navigate");
    const act = t("shell.palette.sections.actions");
    const rows: any[] = Array.isArray(recent.data)
      ? recent.data
      : Array.isArray(recent.data?.items)
        ? recent.data.items
        : [];
    const list: Item[] = rows.slice(0, 5).map((inv) => ({
      id: `inv-${inv.id}`,
      label: t("shell.palette.invoiceItem", { n: inv.fullNumber ?? inv.number ?? inv.id }),
      section: recentSec,
      hint: formatDateShort(inv.issueDate),
      run: go(`/invoices/${inv.id}`),
    }));
    const navItems: [string, string, string?][] = [
      ["shell.palette.dashboard", "/", "G D"],
      ["shell.palette.invoices", "/invoices", "G F"],
      ["shell.palette.received", "/received", "G R"],
      ["shell.palette.contacts", "/contacts", "G C"],
      ["shell.palette.companies", "/companies"],
      ["shell.palette.reports", "/reports"],
      ["shell.palette.anafNotifications", "/notifications"],
      ["shell.palette.settings", "/settings"],
    ];
    for (const [k, to, hint] of navItems) list.push({ id: k, label: t(k), section: nav, hint, run: go(to) });
    // Every screen of the side bar, so "Plan de conturi" is found as it is named there.
    const listed = new Set(navItems.map(([, to]) => to));
    for (const entry of NAV.flatMap((g) => g.entries)) {
      if (listed.has(entry.path)) continue;
      listed.add(entry.path);
      list.push({ id: `nav-${entry.key}`, label: t(entry.label), section: nav, run: go(entry.path) });
    }
    list.push({
      id: "new-invoice",
      label: t("shell.palette.newInvoice"),
      section: act,
      hint: renderKeys("Ctrl+N", isMac()),
      run: go("/invoices/new"),
    });
    list.push({ id: "open-contacts", label: t("shell.palette.openContacts"), section: act, run: go("/contacts") });
    list.push({ id: "new-company", label: t("shell.palette.newCompany"), section: act, run: go("/companies/new") });
    list.push(
      theme === "dark"
        ? { id: "theme", label: t("shell.palette.toggleThemeLight"), section: act, run: () => setTheme("light") }
        : { id: "theme", label: t("shell.palette.toggleThemeDark"), section: act, run: () => setTheme("dark") },
    );
    return list;
  }, [t, recent.data, theme, setTheme, navigate]);

  // Found records are shown as they are: the back end has already matched them.
  const found = useMemo<Item[]>(() => {
    if (needle.length < 2) return [];
    const contactSec = t("shell.palette.sections.contacts");
    const productSec = t("shell.palette.sections.products");
    const invoiceSec = t("shell.palette.sections.invoices");
    const out: Item[] = [];
    for (const inv of (Array.isArray(invoices.data?.items) ? invoices.data.items : []).slice(0, 5))
      out.push({
        id: `found-inv-${inv.id}`,
        label: t("shell.palette.invoiceItem", { n: inv.fullNumber ?? inv.id }),
        section: invoiceSec,
        hint: formatDateShort(inv.issueDate ?? ""),
        run: () => void navigate({ to: `/invoices/${inv.id}` }),
      });
    for (const c of (Array.isArray(contacts.data) ? contacts.data : []).slice(0, 5))
      out.push({
        id: `contact-${c.id}`,
        label: c.legalName,
        section: contactSec,
        hint: c.cui ?? undefined,
        run: () => void navigate({ to: "/contacts" }),
      });
    for (const p of (Array.isArray(products.data) ? products.data : []).slice(0, 5))
      out.push({
        id: `product-${p.id}`,
        label: p.name,
        section: productSec,
        hint: p.code ?? undefined,
        run: () => void navigate({ to: "/products" }),
      });
    return out;
  }, [needle, contacts.data, products.data, invoices.data, t, navigate]);

  const shown = [...found, ...filterPalette(items, query)];
  if (!open) return null;

  const runItem = (item: Item | undefined) => {
    if (!item) return;
    close();
    item.run();
  };
  const onKey = (e: React.KeyboardEvent) => {
    if (e.key === "Escape") close();
    else if (e.key === "ArrowDown") setSelected((s) => Math.min(s + 1, shown.length - 1));
    else if (e.key === "ArrowUp") setSelected((s) => Math.max(s - 1, 0));
    else if (e.key === "Enter") runItem(shown[selected]);
    else return;
    e.preventDefault();
  };

  let lastSection = "";
  return (
    <div className="modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <div className="palette" role="dialog" onKeyDown={onKey} data-testid="palette">
        <input
          ref={input}
          value={query}
          placeholder={t("shell.palette.placeholder")}
          onChange={(e) => {
            setQuery(e.target.value);
            setSelected(0);
          }}
        />
        <div className="palette-list">
          {shown.length === 0 ? <div className="muted pad">{t("shell.palette.noResults", { query })}</div> : null}
          {shown.map((item, i) => {
            const head = item.section !== lastSection ? <div className="pop-title">{item.section}</div> : null;
            lastSection = item.section;
            return (
              <div key={item.id}>
                {head}
                <div
                  className={i === selected ? "pop-item selected" : "pop-item"}
                  onMouseEnter={() => setSelected(i)}
                  onClick={() => runItem(item)}
                >
                  <span>{item.label}</span>
                  {item.hint ? <kbd>{item.hint}</kbd> : null}
                </div>
              </div>
            );
          })}
        </div>
        <div className="palette-foot muted">
          <kbd>↑↓</kbd> {t("shell.palette.footNavigate")} <kbd>↵</kbd> {t("shell.palette.footRun")} <kbd>Esc</kbd>{" "}
          {t("shell.palette.footClose")}
        </div>
      </div>
    </div>
  );
}

export function ShortcutsDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const mac = isMac();
  const groups: [string, [string, string][]][] = [
    [
      "general",
      [
        ["Ctrl+K", "palette"],
        ["Ctrl+N", "newInvoice"],
        ["Ctrl+/", "list"],
        ["F5", "refresh"],
      ],
    ],
    [
      "editor",
      [
        ["Ctrl+S", "saveDraft"],
        ["Ctrl+Enter", "sendAnaf"],
        ["Ctrl+P", "print"],
        ["Esc", "cancel"],
      ],
    ],
    // Only the keys the program answers to are listed.
    ["navigation", [[mac ? "Cmd+Q" : "Alt+F4", "quit"]]],
  ];
  return (
    <Modal title={t("shared.shortcuts.title")} onClose={onClose} width={560}>
      <p className="muted">{t("shared.shortcuts.description")}</p>
      <div style={{ maxHeight: "60vh", overflow: "auto" }}>
        {groups.map(([g, rows]) => (
          <section key={g}>
            <h3>{t(`shared.shortcuts.groups.${g}`)}</h3>
            {rows.map(([k, label]) => (
              <div className="row between" key={label}>
                <span>{t(`shared.shortcuts.items.${label}`)}</span>
                <kbd>{renderKeys(k, mac)}</kbd>
              </div>
            ))}
          </section>
        ))}
      </div>
      <div className="row end">
        <button className="btn" onClick={onClose}>
          {t("shared.common.close")}
        </button>
      </div>
    </Modal>
  );
}
