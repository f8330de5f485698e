// A production run made now, or an order planned for later, from a bill of materials.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { PageHead } from "../../components/ui";
import { compare, formatDec, ZERO } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { useGestiuni } from "../stock/GestiuniPage";
import { unabsorbedPreview } from "./rules";
import { NumberInput } from "../../components/NumberInput";
import { type Bom, formatQty, type Order, today } from "./production";

function BomBox({
  companyId,
  bomId,
  productName,
}: {
  companyId: string;
  bomId: string;
  productName: (id: string) => string;
}) {
  const { t } = useTranslation();
  const bom = useQuery<Bom>({
    queryKey: ["bom", companyId, bomId],
    queryFn: () => api.productie.getBom(companyId, bomId),
    enabled: !!bomId,
  });
  if (!bomId || !bom.data) return null;
  return (
    <div className="card" data-testid="bom-box">
      {(bom.data.lines ?? []).map((l) => (
        <div key={l.id}>
          {l.lineNo}. {productName(l.componentProductId)} × {formatQty(l.qty)} {l.um ?? ""}
        </div>
      ))}
      <div className="muted">
        {t("production.outputQty")}: {formatQty(bom.data.outputQty)}
      </div>
    </div>
  );
}

export function RunForm({
  companyId,
  planned,
  boms,
  productName,
  onBack,
  onDone,
}: {
  companyId: string;
  planned: boolean;
  boms: Bom[];
  productName: (id: string) => string;
  onBack: () => void;
  onDone: (order: Order | null) => Promise<void>;
}) {
  const { t } = useTranslation();
  const gestiuni = useGestiuni(companyId);
  const [bomId, setBomId] = useState("");
  const [gestiuneId, setGestiuneId] = useState("");
  const [qty, setQty] = useState("");
  const [date, setDate] = useState(today());
  const [notes, setNotes] = useState("");
  const [labour, setLabour] = useState("0");
  const [overhead, setOverhead] = useState("0");
  const [advanced, setAdvanced] = useState(false);
  const [fixed, setFixed] = useState("");
  const [variable, setVariable] = useState("");
  const [capacity, setCapacity] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string>();
  const gest = gestiuneId || gestiuni.data?.[0]?.id || "";
  const unabsorbed = advanced ? unabsorbedPreview(fixed, capacity, qty) : ZERO;
  const submit = async () => {
    setBusy(true);
    setError(undefined);
    const common = {
      bomId,
      gestiuneId: gest,
      qtyProduced: qty.trim(),
      notes: notes.trim() || undefined,
      labourCost: labour.trim() || "0",
      overheadCost: overhead.trim() || "0",
    };
    try {
      if (planned) {
        await api.productie.createPlannedOrder(companyId, { ...common, plannedDate: date });
        toast.success(t("production.plannedCreated"));
        await onDone(null);
      } else {
        const extra: Record<string, string> = {};
        if (advanced) {
          if (fixed.trim()) extra.overheadFixed = fixed.trim();
          if (variable.trim()) extra.overheadVariable = variable.trim();
          if (capacity.trim()) extra.normalCapacityQty = capacity.trim();
        }
        const order: Order = await api.productie.produce(companyId, { ...common, productionDate: date, ...extra });
        toast.success(t("production.launched"));
        await onDone(order);
      }
    } catch (err) {
      setError(errorText(err, t("production.failed")));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="page" data-testid="run-form">
      <PageHead
        title={planned ? t("production.plannedTitle") : t("production.newRun")}
        actions={
          <button className="btn" onClick={onBack}>
            ← {t("production.back")}
          </button>
        }
      />
      <div className="form-grid">
        <label>
          {t("production.bom")}
          <select name="bomId" value={bomId} onChange={(e) => setBomId(e.target.value)}>
            <option value="">{t("production.pick")}</option>
            {boms.map((b) => (
              <option key={b.id} value={b.id}>
                {b.name} — {productName(b.productId)}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("production.gestiune")}
          <select name="gestiuneId" value={gest} onChange={(e) => setGestiuneId(e.target.value)}>
            {(gestiuni.data ?? []).map((g) => (
              <option key={g.id} value={g.id}>
                {g.denumire}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("production.qtyToProduce")}
          <NumberInput kind="quantity" name="qtyProduced" value={qty} onChange={setQty} />
        </label>
        <div className="field" role="group">
          {planned ? t("production.plannedDate") : t("production.productionDate")}
          <DateInput name="date" value={date} onChange={setDate} />
        </div>
        <label>
          {t("production.labour")}
          <NumberInput name="labourCost" value={labour} onChange={setLabour} />
        </label>
        <label>
          {t("production.overhead")}
          <NumberInput name="overheadCost" value={overhead} onChange={setOverhead} />
        </label>
        <label>
          {t("production.notes")}
          <input name="notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      <BomBox companyId={companyId} bomId={bomId} productName={productName} />
      {planned ? null : (
        <>
          <button className="btn small" onClick={() => setAdvanced((a) => !a)}>
            {advanced ? "▲" : "▶"} {t("production.advanced")}
          </button>
          {advanced ? (
            <div className="form-grid">
              <label>
                {t("production.overheadFixed")}
                <NumberInput name="overheadFixed" value={fixed} onChange={setFixed} />
              </label>
              <label>
                {t("production.overheadVariable")}
                <NumberInput name="overheadVariable" value={variable} onChange={setVariable} />
              </label>
              <label>
                {t("production.normalCapacity")}
                <NumberInput kind="quantity" name="normalCapacityQty" value={capacity} onChange={setCapacity} />
              </label>
            </div>
          ) : null}
          {compare(unabsorbed, ZERO) > 0 ? (
            <p className="warn" data-testid="unabsorbed">
              {t("production.unabsorbed", { amount: formatDec(unabsorbed, 2) })}
            </p>
          ) : null}
          <p className="muted">{t("production.fullCostNote")}</p>
        </>
      )}
      {error ? <p className="error">{error}</p> : null}
      <div className="form-foot">
        <button className="btn primary" disabled={busy || !bomId || !gest} onClick={() => void submit()}>
          {planned
            ? busy
              ? t("production.planning")
              : t("production.plan")
            : busy
              ? t("production.processing")
              : t("production.launch")}
        </button>
      </div>
    </div>
  );
}
