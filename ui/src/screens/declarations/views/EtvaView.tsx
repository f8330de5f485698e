// The e-TVA reconciliation: the pre-filled return fetched from the authority and compared
// line by line with the month's D300.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { NumberInput } from "../../../components/NumberInput";
import { Chip } from "../../../components/ui";
import { toast } from "../../../lib/toast";
import { asCarried, moneyShown, monthOf, type ViewProps } from "./declarationParts";

interface EtvaFile {
  name: string;
  json: string;
}

interface EtvaLine {
  label: string;
  d300: string;
  precompletat: string;
  diff: string;
  diffPct: string;
  significant: boolean;
  note?: string | null;
}

interface EtvaRecon {
  cashVat: boolean;
  lines: EtvaLine[];
  anySignificant: boolean;
}

export function EtvaView({ companyId, dateFrom, dateTo }: ViewProps) {
  const { t } = useTranslation();
  const [collected, setCollected] = useState("");
  const [deductible, setDeductible] = useState("");
  const [files, setFiles] = useState<EtvaFile[] | null>(null);
  const [recon, setRecon] = useState<EtvaRecon | null>(null);
  const [busy, setBusy] = useState<"fetch" | "recon" | null>(null);

  const fetchFiles = async () => {
    // A quarterly payer's return is named by the quarter's last month.
    const { an, luna } = monthOf(dateTo);
    setBusy("fetch");
    try {
      const list = (await api.declarations.fetchEtvaPrecompletat(companyId, an, luna)) as EtvaFile[];
      setFiles(list);
      toast.success(t("reports.etva.fetched", { count: list.length }));
    } catch (err) {
      toast.fail(err, t("reports.etva.fetchFailed"));
    } finally {
      setBusy(null);
    }
  };
  const reconcile = async () => {
    setBusy("recon");
    try {
      const r = (await api.declarations.reconcileEtva(companyId, dateFrom, dateTo, {
        collectedVat: collected.trim() || "0",
        deductibleVat: deductible.trim() || "0",
      })) as EtvaRecon;
      setRecon(r);
    } catch (err) {
      toast.fail(err, t("reports.etva.reconcileFailed"));
    } finally {
      setBusy(null);
    }
  };

  return (
    <section className="card" data-testid="view-etva">
      <h2>{t("reports.etva.title")}</h2>
      <div className="banner">{t("reports.etva.informative")}</div>
      <div className="row">
        <label className="field">
          <span>{t("reports.etva.collected")}</span>
          <NumberInput
            value={collected}
            placeholder="0.00"
            aria-label={t("reports.etva.collected")}
            onChange={setCollected}
          />
        </label>
        <label className="field">
          <span>{t("reports.etva.deductible")}</span>
          <NumberInput
            value={deductible}
            placeholder="0.00"
            aria-label={t("reports.etva.deductible")}
            onChange={setDeductible}
          />
        </label>
      </div>
      <div className="row">
        <button
          className="btn"
          disabled={busy !== null}
          title={t("reports.etva.fetchTip")}
          onClick={() => void fetchFiles()}
        >
          {busy === "fetch" ? t("reports.etva.fetching") : t("reports.etva.fetch")}
        </button>
        <button className="btn primary" disabled={busy !== null} onClick={() => void reconcile()}>
          {busy === "recon" ? t("reports.etva.reconciling") : t("reports.etva.reconcile")}
        </button>
      </div>
      {files && files.length > 0 ? (
        <div data-testid="etva-files">
          <p>{t("reports.etva.filesTitle")}</p>
          {files.map((f) => (
            <details key={f.name}>
              <summary>{f.name}</summary>
              <pre className="pre small">{f.json}</pre>
            </details>
          ))}
        </div>
      ) : null}
      {recon ? (
        <div data-testid="etva-result">
          {recon.cashVat ? <div className="banner warn">{t("reports.etva.cashVat")}</div> : null}
          <table className="table">
            <thead>
              <tr>
                <th>{t("reports.etva.line")}</th>
                <th className="num">{t("reports.etva.d300")}</th>
                <th className="num">{t("reports.etva.prefilled")}</th>
                <th className="num">{t("reports.etva.diff")}</th>
                <th className="num">%</th>
                <th>{t("reports.etva.state")}</th>
              </tr>
            </thead>
            <tbody>
              {recon.lines.map((l) => (
                <tr key={l.label}>
                  <td>{l.label}</td>
                  <td className="num">{moneyShown(l.d300)}</td>
                  <td className="num">{moneyShown(l.precompletat)}</td>
                  <td className="num">{moneyShown(l.diff)}</td>
                  <td className="num">{`${asCarried(l.diffPct)}%`}</td>
                  <td>
                    {l.significant ? (
                      <Chip tone="danger">{t("reports.etva.significant")}</Chip>
                    ) : (
                      <Chip tone="ok">OK</Chip>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <p className={recon.anySignificant ? "danger-text" : "muted"}>
            {recon.anySignificant ? t("reports.etva.anySignificant") : t("reports.etva.noneSignificant")}
          </p>
        </div>
      ) : null}
    </section>
  );
}
